/*
 * Fills the Languages menu with the choices LanguageCatalogue::menu gives for the folders and the
 * language in the settings, and applies the one picked. The constructor builds the list once and
 * aboutToShow builds it again before every opening, so it follows the files the folders hold now.
 * A choice is loaded first; only when that works is its name written to the settings, the windows
 * translated and languageChanged emitted.
 */
#include "gui/language_menu.h"

#include <QActionGroup>
#include <QMessageBox>

#include "common/settings_record.h"
#include "gui/window_translator.h"
#include "organise/language_catalogue.h"
#include "organise/language_file.h"
#include "shell/identity.h"

namespace vantrel {

LanguageMenu::LanguageMenu(QStringList folders, QWidget* parent)
    : QMenu(QStringLiteral("&Languages"), parent), folders_(std::move(folders)) {
    setObjectName(QStringLiteral("miLanguages"));
    connect(this, &QMenu::aboutToShow, this, &LanguageMenu::rebuild);
    rebuild();
}

void LanguageMenu::rebuild() {
    clear();
    // The group makes the entries exclusive, so checking one unchecks the others.
    auto* group = new QActionGroup(this);
    for (const LanguageCatalogue::Choice& choice :
         LanguageCatalogue::menu(folders_, CurrentSettings()->CurrentLanguage)) {
        QAction* entry = addAction(choice.text);
        entry->setCheckable(true);
        entry->setChecked(choice.checked);
        // Run-time texts: the language files do not name them.
        entry->setProperty("languageTag", kRuntimeText);
        group->addAction(entry);
        connect(entry, &QAction::triggered, this,
                [this, fileName = choice.fileName] { choose(fileName); });
    }
}

void LanguageMenu::choose(const QString& fileName) {
    if (fileName == LanguageCatalogue::kNone) {
        UnloadLanguage();
    } else {
        QString error;
        const QString path = LanguageCatalogue::find(fileName, folders_);
        // An empty path means no folder holds the file; on either failure the settings stay as
        // they were.
        if (path.isEmpty() || !LoadLanguage(path, &error)) {
            QMessageBox::warning(parentWidget(), Identity::productName(),
                                 error.isEmpty() ? fileName : error);
            return;
        }
    }
    TDataRec settings = *CurrentSettings();
    settings.CurrentLanguage = fileName;
    PublishSettings(settings);
    TranslateAllWindows();
    emit languageChanged();
}

}  // namespace vantrel
