/*
 * Builds the archive listing dialog around an ArchiveListingModel. A sort proxy sits between the
 * model and the tree view, the context menu's two actions tick or clear every row, and the model's
 * pickedChanged signal updates the summary line and the OK button. The model holds the check
 * state, and pickedFiles() reads it back as source rows, so the proxy's sorting never changes what
 * the caller gets. For a solid archive the notice panel is shown and sorting stays off, so rows
 * keep archive order.
 */
#include "gui/archive_listing_dialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include "archive/archive_name.h"
#include "common/message_table.h"
#include "gui/archive_listing_model.h"

namespace vantrel {

namespace {

// The solid-archive notice: an information icon beside the text, in a framed panel.
QWidget* noticePanel(const QString& text, QWidget* parent) {
    // The panel is parented to the dialog, so the dialog owns it; auto-fill with AlternateBase
    // gives it a background that stands apart from the window.
    auto* panel = new QFrame(parent);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::AlternateBase);
    auto* layout = new QHBoxLayout(panel);
    auto* icon = new QLabel(panel);
    // The icon is sized by the style's message-box metric, so it matches the icons of standard
    // message boxes.
    const int size = panel->style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    icon->setPixmap(panel->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(size));
    // Top alignment keeps the icon level with the first line when the text wraps.
    icon->setAlignment(Qt::AlignTop);
    auto* label = new QLabel(text, panel);
    label->setWordWrap(true);
    layout->addWidget(icon);
    // Stretch factor 1 gives the label all the spare width and leaves the icon at its pixmap size.
    layout->addWidget(label, 1);
    return panel;
}

}  // namespace

// The model is given the listing's file list by value, so the dialog does not depend on the
// listing after construction.
TdlgArchiveListing::TdlgArchiveListing(const ArchiveListing& listing, QWidget* parent)
    : QDialog(parent),
      model_(new ArchiveListingModel(listing.files, this)),
      view_(new QTreeView(this)),
      summary_(new QLabel(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    setWindowTitle(tr("Archives listing"));
    auto* layout = new QVBoxLayout(this);
    if (listing.solid) layout->addWidget(noticePanel(Msg(351), this));

    // The proxy sorts by kSortRole, so the size, date and ratio columns compare as numbers rather
    // than as their formatted texts.
    auto* proxy = new QSortFilterProxyModel(this);
    proxy->setSourceModel(model_);
    proxy->setSortRole(ArchiveListingModel::kSortRole);
    proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    view_->setModel(proxy);
    view_->setRootIsDecorated(false);
    view_->setUniformRowHeights(true);
    view_->setTextElideMode(Qt::ElideMiddle);  // a long path keeps its file name
    view_->setAlternatingRowColors(true);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setSortingEnabled(!listing.solid);
    // Column -1 restores the source model's order, so the rows show archive order until a header
    // is clicked.
    if (!listing.solid) view_->sortByColumn(-1, Qt::AscendingOrder);  // archive order first
    QHeaderView* header = view_->header();
    header->setStretchLastSection(false);
    // Only the path column stretches; the loop sizes the rest to their contents, which relies on
    // kSize through kAttributes following kPath in the Column enum.
    header->setSectionResizeMode(ArchiveListingModel::kPath, QHeaderView::Stretch);
    for (int c = ArchiveListingModel::kSize; c < ArchiveListingModel::kColumnCount; ++c)
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    layout->addWidget(view_, 1);

    // Picking many files at once: from the context menu.
    view_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* checkAll = new QAction(tr("Check &All"), view_);
    auto* uncheckAll = new QAction(tr("&Uncheck All"), view_);
    // The model is the connection's context, so these lambdas are dropped with it; setAllPicked
    // emits pickedChanged, which refreshes the summary.
    connect(checkAll, &QAction::triggered, model_, [this] { model_->setAllPicked(true); });
    connect(uncheckAll, &QAction::triggered, model_, [this] { model_->setAllPicked(false); });
    view_->addActions({checkAll, uncheckAll});

    // The comment block is added only for a non-empty comment, and its text is passed through
    // ArchiveName::fromOem before display.
    if (!listing.comment.isEmpty()) {
        auto* commentLabel = new QLabel(Msg(154), this);
        auto* comment = new QPlainTextEdit(this);
        comment->setReadOnly(true);
        comment->setPlainText(ArchiveName::fromOem(listing.comment));
        // The box is capped at five lines' height; a longer comment scrolls.
        comment->setMaximumHeight(comment->fontMetrics().lineSpacing() * 5);
        commentLabel->setBuddy(comment);
        layout->addWidget(commentLabel);
        layout->addWidget(comment);
    }

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(summary_, 1);
    bottom->addWidget(buttons_);
    layout->addLayout(bottom);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(model_, &ArchiveListingModel::pickedChanged, this, &TdlgArchiveListing::updateSummary);
    // Called once directly so the summary and the OK state are right before any check box changes.
    updateSummary();
    resize(760, 460);
}

QList<qsizetype> TdlgArchiveListing::pickedFiles() const {
    return model_->picked();
}

void TdlgArchiveListing::updateSummary() {
    const QList<qsizetype> picked = model_->picked();
    // The text is the picked count, Msg(152), then the picked files' packed total in the locale's
    // data-size form; with an English locale, 7168 packed bytes show as 7.00 KiB.
    summary_->setText(QStringLiteral("%1 %2 %3")
                          .arg(picked.size())
                          .arg(Msg(152))
                          .arg(QLocale().formattedDataSize(model_->pickedPacked())));
    // OK is disabled while nothing is picked, so accepting always yields at least one file.
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(!picked.isEmpty());
}

}  // namespace vantrel
