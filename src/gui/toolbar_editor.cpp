/*
 * Runs the Customize Toolbar dialog, which edits an ordered list of action names. Each list row
 * stores its action's object name under kNameRole, an empty name standing for a separator. The
 * available list holds a separator and every toolbar candidate, and the chosen list is filled from
 * the current buttons and, on Reset, from the defaults. buttons() reads the chosen list back in
 * order.
 */
#include "gui/toolbar_editor.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/main_actions.h"

namespace vantrel {

namespace {

constexpr int kNameRole = Qt::UserRole + 1;

// A name that MainActions does not know gets no row (null), so unknown names are dropped from both
// lists; a separator needs no action.
QListWidgetItem* itemFor(const MainActions& actions, const QString& name) {
    auto* item = new QListWidgetItem;
    item->setData(kNameRole, name);
    if (name.isEmpty()) {
        item->setText(QObject::tr("— Separator —"));
        return item;
    }
    const QAction* action = actions.byName(name);
    if (!action) {
        delete item;
        return nullptr;
    }
    // Mnemonic ampersands and "..." are stripped, so "&Open..." becomes "Open".
    item->setText(QString(action->text()).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
    item->setIcon(action->icon());
    return item;
}

}  // namespace

ToolbarEditor::ToolbarEditor(const MainActions& actions, QStringList current, QStringList defaults,
                             QWidget* parent)
    : QDialog(parent),
      actions_(actions),
      defaults_(std::move(defaults)),
      available_(new QListWidget(this)),
      chosen_(new QListWidget(this)) {
    setObjectName(QStringLiteral("dlgCustomize"));
    setWindowTitle(tr("Customize Toolbar"));
    available_->setObjectName(QStringLiteral("lbCommands"));
    chosen_->setObjectName(QStringLiteral("lbButtons"));
    // The separator is always the first available row.
    available_->addItem(itemFor(actions_, QString()));
    for (QAction* action : actions_.toolbarCandidates())
        if (QListWidgetItem* item = itemFor(actions_, action->objectName()))
            available_->addItem(item);
    fill(current);

    auto button = [this](const QString& text, auto slot) {
        auto* b = new QPushButton(text, this);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto* side = new QVBoxLayout;
    side->addWidget(button(tr("&Add →"), &ToolbarEditor::add));
    side->addWidget(button(tr("← &Remove"), &ToolbarEditor::remove));
    side->addSpacing(fontMetrics().height());
    // move takes a step: -1 goes up, 1 goes down.
    side->addWidget(button(tr("Move &Up"), [this] { move(-1); }));
    side->addWidget(button(tr("Move &Down"), [this] { move(1); }));
    side->addStretch();
    // Reset refills only the chosen list, from defaults_; the available list stays as it is.
    side->addWidget(button(tr("R&eset"), [this] { fill(defaults_); }));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Commands:"), this), 0, 0);
    grid->addWidget(new QLabel(tr("Toolbar buttons:"), this), 0, 2);
    grid->addWidget(available_, 1, 0);
    grid->addLayout(side, 1, 1);
    grid->addWidget(chosen_, 1, 2);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(box);
    connect(available_, &QListWidget::itemDoubleClicked, this, &ToolbarEditor::add);
    connect(chosen_, &QListWidget::itemDoubleClicked, this, &ToolbarEditor::remove);
}

void ToolbarEditor::fill(const QStringList& names) {
    chosen_->clear();
    for (const QString& name : names)
        if (QListWidgetItem* item = itemFor(actions_, name)) chosen_->addItem(item);
}

QStringList ToolbarEditor::buttons() const {
    QStringList names;
    for (int i = 0; i < chosen_->count(); ++i)
        names << chosen_->item(i)->data(kNameRole).toString();
    return names;
}

void ToolbarEditor::add() {
    const QListWidgetItem* from = available_->currentItem();
    if (!from) return;
    // The new row goes after the current one, or at the end when none is current: with row 2
    // current it lands at 3.
    const int at = chosen_->currentRow() < 0 ? chosen_->count() : chosen_->currentRow() + 1;
    // A fresh item is built from the stored name, so the available list never shrinks and a
    // command or separator can appear on the toolbar more than once.
    chosen_->insertItem(at, itemFor(actions_, from->data(kNameRole).toString()));
    chosen_->setCurrentRow(at);
}

void ToolbarEditor::remove() {
    // With no current row, takeItem gets -1 and returns null, so nothing is removed.
    delete chosen_->takeItem(chosen_->currentRow());
}

void ToolbarEditor::move(int by) {
    const int row = chosen_->currentRow();
    const int to = row + by;
    // A step past either end is ignored: the top row cannot move up, nor the last row down.
    if (row < 0 || to < 0 || to >= chosen_->count()) return;
    chosen_->insertItem(to, chosen_->takeItem(row));
    // Selecting the moved row lets repeated clicks keep moving the same button.
    chosen_->setCurrentRow(to);
}

}  // namespace vantrel
