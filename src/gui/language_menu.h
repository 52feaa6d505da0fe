#pragma once

#include <QMenu>
#include <QStringList>

namespace vantrel {

// The "&Languages" menu (miLanguages): every language file of the language folders by the
// name it gives itself, the one in force checked; choosing one makes it the language in
// force and translates every window.
class LanguageMenu : public QMenu {
    Q_OBJECT

public:
    explicit LanguageMenu(QStringList folders, QWidget* parent = nullptr);

    // Lists the files again (done each time the menu opens).
    void rebuild();
    // Makes `fileName` (LanguageCatalogue::kNone for the built-in English) the language.
    void choose(const QString& fileName);

signals:
    // The texts of the program changed: lists and trees that show messages build again.
    void languageChanged();

private:
    QStringList folders_;
};

}  // namespace vantrel
