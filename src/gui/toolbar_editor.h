#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

namespace vantrel {

struct MainActions;

// The tool bar's editor: the commands a bar may hold on the left, the bar's buttons in
// their order on the right; "Add", "Remove", "Move Up", "Move Down", a separator, and
// "Reset" to the bar as it came.
class ToolbarEditor : public QDialog {
    Q_OBJECT

public:
    ToolbarEditor(const MainActions& actions, QStringList current, QStringList defaults,
                  QWidget* parent = nullptr);

    // The bar's buttons by object name; an empty name is a separator.
    QStringList buttons() const;

private:
    void fill(const QStringList& names);
    void add();
    void remove();
    void move(int by);

    const MainActions& actions_;
    QStringList defaults_;
    QListWidget* available_;
    QListWidget* chosen_;
};

}  // namespace vantrel
