/*
 * Shows a QHeaderView's sections as checkable list items, each carrying its logical column and a
 * width under private roles. The buttons and the spin box change only these items; the header
 * changes only when apply() copies them to it in list order. fill reads either the header as it is
 * now (order, visibility and sizes) or, for Default, the logical order with the designed widths
 * and every column checked. updateControls keeps the buttons and the spin box in step with the
 * current item. The header is held through a QPointer, so a header deleted while the dialog exists
 * reads as null and is left alone.
 */
#include "gui/columns_dialog.h"

#include <QAbstractItemModel>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "gui/theme_icons.h"

namespace vantrel {

namespace {

// The width role keeps a value even while the item is unchecked, so checking the item again brings
// that width back.
constexpr int kColumnRole = Qt::UserRole + 1;
constexpr int kWidthRole = Qt::UserRole + 2;

QPushButton* button(const QString& name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

}  // namespace

TdlgColumns::TdlgColumns(QHeaderView* header, QList<int> designedWidths, QWidget* parent)
    : QDialog(parent),
      list_(new QListWidget(this)),
      show_(button(QStringLiteral("btnShow"), QStringLiteral("&Show"), this)),
      hide_(button(QStringLiteral("btnHide"), QStringLiteral("&Hide"), this)),
      up_(button(QStringLiteral("btnMoveUp"), QStringLiteral("Move &Up"), this)),
      down_(button(QStringLiteral("btnMoveDown"), QStringLiteral("Move &Down"), this)),
      width_(new QSpinBox(this)) {
    setObjectName(QStringLiteral("dlgColumns"));
    setWindowTitle(QStringLiteral("Columns"));
    list_->setObjectName(QStringLiteral("lbColumns"));
    width_->setObjectName(QStringLiteral("edtWidth"));
    // A width of 0 is allowed; apply hides such a column even when it is checked.
    width_->setRange(0, 9999);
    up_->setIcon(ThemeIcons::named({"go-up"}, QStyle::SP_ArrowUp));
    down_->setIcon(ThemeIcons::named({"go-down"}, QStyle::SP_ArrowDown));
    QPushButton* defaults = button(QStringLiteral("btnDefault"), QStringLiteral("De&fault"), this);

    auto* intro = new QLabel(
        QStringLiteral("Check the columns the list shows; move them into the order you want."),
        this);
    intro->setObjectName(QStringLiteral("lblIntro"));
    intro->setWordWrap(true);
    auto* before = new QLabel(QStringLiteral("The selected column should be:"), this);
    before->setObjectName(QStringLiteral("lblWidth"));
    before->setBuddy(width_);
    auto* after = new QLabel(QStringLiteral("pixels wide."), this);
    after->setObjectName(QStringLiteral("lblPixels"));

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {show_, hide_, up_, down_})
        side->addWidget(b);
    side->addStretch(1);
    side->addWidget(defaults);
    auto* middle = new QHBoxLayout;
    middle->addWidget(list_, 1);
    middle->addLayout(side);
    auto* widthRow = new QHBoxLayout;
    widthRow->addWidget(before);
    widthRow->addWidget(width_);
    widthRow->addWidget(after);
    widthRow->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(middle, 1);
    layout->addLayout(widthRow);
    layout->addWidget(buttons);

    connect(show_, &QPushButton::clicked, this, [this] { setChecked(true); });
    connect(hide_, &QPushButton::clicked, this, [this] { setChecked(false); });
    connect(up_, &QPushButton::clicked, this, [this] { moveSelected(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { moveSelected(1); });
    // Default only refills the list; the header stays as it is until OK.
    connect(defaults, &QPushButton::clicked, this, [this] { fill(true); });
    connect(list_, &QListWidget::currentRowChanged, this, &TdlgColumns::updateControls);
    connect(list_, &QListWidget::itemChanged, this, &TdlgColumns::updateControls);
    // updating_ skips the echo of updateControls' own setValue, which the spin box may have
    // clamped to 0..9999 and which would then overwrite the item's real width.
    connect(width_, &QSpinBox::valueChanged, this, [this](int width) {
        if (updating_) return;
        if (QListWidgetItem* item = current()) item->setData(kWidthRole, width);
    });
    // The list is copied to the header before the dialog closes; Cancel copies nothing.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setHeader(header, std::move(designedWidths));
}

void TdlgColumns::setHeader(QHeaderView* header, QList<int> designedWidths) {
    header_ = header;
    designedWidths_ = std::move(designedWidths);
    // Filling with false reads the header's present order, visibility and sizes.
    fill(false);
}

void TdlgColumns::fill(bool designed) {
    list_->clear();
    // With no header or no model, the list stays empty.
    if (!header_ || !header_->model()) return;
    const QAbstractItemModel* model = header_->model();
    const int count = header_->count();
    for (int position = 0; position < count; ++position) {
        // Default uses logical order; otherwise the visual position is mapped to its column.
        // Example: if column 3 was dragged to the front, position 0 yields column 3.
        const int column = designed ? position : header_->logicalIndex(position);
        const QString title =
            model->headerData(column, header_->orientation(), Qt::DisplayRole).toString();
        // An untitled column shows its 1-based number, for example "(3)" for column 2.
        auto* item = new QListWidgetItem(title.isEmpty() ? QStringLiteral("(%1)").arg(column + 1)
                                                         : title);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setData(kColumnRole, column);
        // A section shrunk to 0 pixels counts as hidden, just like a hidden section.
        const bool shown = designed || (!header_->isSectionHidden(column) &&
                                        header_->sectionSize(column) > 0);
        // Designed widths are indexed by logical column, with kHiddenWidth used when the list is
        // too short; a hidden column gets kHiddenWidth so that showing it gives a usable width.
        const int width = designed ? designedWidths_.value(column, kHiddenWidth)
                          : shown  ? header_->sectionSize(column)
                                   : kHiddenWidth;
        item->setData(kWidthRole, width);
        item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
        list_->addItem(item);
    }
    // On an empty list this leaves no current row, so updateControls disables the item controls.
    list_->setCurrentRow(0);
    updateControls();
}

QListWidgetItem* TdlgColumns::current() const {
    return list_->currentItem();
}

void TdlgColumns::setChecked(bool on) {
    if (QListWidgetItem* item = current()) item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TdlgColumns::moveSelected(int by) {
    const int row = list_->currentRow();
    const int target = row + by;
    // Example: row 0 moved by -1 gives target -1 and nothing happens; the same is true for the
    // last row moved down, or when there is no current row (-1).
    if (row < 0 || target < 0 || target >= list_->count()) return;
    // The same item is reinserted, so its check state and roles travel with it; the current row is
    // set again because takeItem moved it.
    QListWidgetItem* item = list_->takeItem(row);
    list_->insertItem(target, item);
    list_->setCurrentRow(target);
}

void TdlgColumns::updateControls() {
    QListWidgetItem* item = current();
    const int row = list_->currentRow();
    // Show is enabled only for an unchecked item and Hide only for a checked one; with no current
    // item both are disabled.
    show_->setEnabled(item && item->checkState() != Qt::Checked);
    hide_->setEnabled(item && item->checkState() == Qt::Checked);
    up_->setEnabled(row > 0);
    // For Up, row > 0 is enough, since the row is -1 when there is no item.
    down_->setEnabled(item && row < list_->count() - 1);
    width_->setEnabled(item != nullptr);
    // The flag covers the setValue below, which emits valueChanged.
    updating_ = true;
    width_->setValue(item ? item->data(kWidthRole).toInt() : 0);
    updating_ = false;
}

void TdlgColumns::apply() {
    if (!header_) return;
    // Positions are filled front to back; moving a section to position p shifts only the sections
    // at p or beyond, so those already placed at 0..p-1 stay.
    for (int position = 0; position < list_->count(); ++position) {
        const QListWidgetItem* item = list_->item(position);
        const int column = item->data(kColumnRole).toInt();
        // visualIndex is read again on each pass because the earlier moves change it.
        header_->moveSection(header_->visualIndex(column), position);
        const int width = item->data(kWidthRole).toInt();
        // An unchecked column is hidden without being resized, so its header keeps its old section
        // size.
        const bool shown = item->checkState() == Qt::Checked && width > 0;
        header_->setSectionHidden(column, !shown);
        if (shown) header_->resizeSection(column, width);
    }
}

}  // namespace vantrel
