/*
 * Builds and runs the browse window in one of three modes, fixed by the first filling call:
 * archive files, links, or an FTP folder listing driven by an FtpFolderBrowser. Each row is a
 * BrowseItem that keeps its arrival position, address, size and folder flag in custom data roles,
 * which sorting, the status text and the results read back. takeMode must succeed before any row
 * goes in; it builds the columns and the sort menu and shows or hides the FTP-only controls. In
 * FTP mode, openAddress asks the folder browser for a listing, and its listed callback refills the
 * list, address history and folder tree through showListing.
 */
#include "gui/site_browser.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "capture/browse_list.h"
#include "capture/ftp_folder.h"
#include "common/message_table.h"
#include "protocols/link_file_name.h"

namespace vantrel {

namespace {

// Set once when a row is made and never changed by sorting. For links and archives it is the row's
// position in the list at that moment; for FTP it is the index into the listing's entries.
// itemChanged and chosenRows rely on it.
constexpr int kOrderRole = Qt::UserRole;        // the position in which the item came
// Only link rows set this. addressOfRow reads it outside FTP mode, so archive rows give an empty
// address.
constexpr int kAddressRole = Qt::UserRole + 1;  // a link's address
// statusText totals this over the selected archive rows. FTP rows store the entry's size as given,
// negatives included.
constexpr int kSizeRole = Qt::UserRole + 2;     // sizes of archive and FTP items
// True only for FTP folder rows. Folders get no check box and are skipped by checking and by
// masks; activating one opens it.
constexpr int kFolderRole = Qt::UserRole + 3;   // an FTP folder

// One column of a mode's list: its caption, its starting width in pixels, and whether its text
// sorts and aligns as a number.
struct Column {
    QString caption;
    int width;
    bool numeric;
};

// Columns per mode, in the same order as the setText column numbers the filling methods use;
// column 0 carries the type icon. kNoMode gets none, so the list has no columns until takeMode
// chooses a mode.
QList<Column> columnsOf(int mode) {
    switch (mode) {
        case TdlgBrowser::kArchive:
            return {{Msg(247), 30, false}, {Msg(83), 160, false},  {Msg(144), 150, false},
                    {Msg(145), 90, true},  {Msg(146), 130, false}, {Msg(147), 50, true},
                    {Msg(148), 90, true},  {Msg(361), 70, false}};
        case TdlgBrowser::kLinks:
            return {{Msg(247), 30, false},
                    {Msg(83), 180, false},
                    {Msg(2), 200, false},
                    {Msg(75), 320, false}};
        case TdlgBrowser::kFtp:
            return {{Msg(247), 40, false},
                    {Msg(83), 220, false},
                    {Msg(145), 90, true},
                    {Msg(149), 300, false}};
        default:
            return {};
    }
}

// An item that sorts by the rules of its column, or in the order it came.
class BrowseItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Called by the tree's sort. It reads the mode from the dialog that owns the tree and uses 0
    // when that window is not a TdlgBrowser.
    bool operator<(const QTreeWidgetItem& other) const override {
        const int column = treeWidget()->sortColumn();
        const auto* window = qobject_cast<TdlgBrowser*>(treeWidget()->window());
        const int mode = window ? window->mode() : 0;
        // A negative sort column means unsorted, so rows compare by the order in which they came.
        if (column < 0) return data(0, kOrderRole).toInt() < other.data(0, kOrderRole).toInt();
        if (mode == TdlgBrowser::kFtp) {
            // Folders first, whichever way the list is sorted.
            const bool folder = data(0, kFolderRole).toBool(),
                       otherFolder = other.data(0, kFolderRole).toBool();
            // Qt sorts descending by using the reverse comparison, so tying the answer to the
            // indicator keeps folders on top both ways. Ascending, folder < file is true.
            // Descending, folder < file is false and file < folder is true, so the folder counts
            // as larger and comes first.
            if (folder != otherFolder)
                return (treeWidget()->header()->sortIndicatorOrder() == Qt::AscendingOrder) ==
                       folder;
        }
        // The icon column sorts by the text after the name's last dot, ignoring case: "a.tar.gz"
        // compares as "gz", and a name with no dot compares whole.
        if (column == 0) {
            const QString a = text(1).section(u'.', -1), b = other.text(1).section(u'.', -1);
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        }
        // Other columns use the mode's numeric flag. For a column beyond the list, QList::value
        // returns a value-initialised Column, whose flag is false.
        const bool numeric = columnsOf(mode).value(column).numeric;
        return BrowseList::compareTexts(text(column), other.text(column), numeric) < 0;
    }
};

// The icon of a file's type from its name, as the desktop shows it.
QIcon iconForName(const QString& name, bool folder) {
    // Built once and shared by every call.
    static QFileIconProvider provider;
    if (folder) return provider.icon(QFileIconProvider::Folder);
    // MatchExtension picks the type from the name alone, so no file is opened.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    const QIcon generic = provider.icon(QFileIconProvider::File);
    // The theme's icon for the type is tried first, then the theme's generic icon for it, then the
    // provider's plain file icon.
    return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), generic));
}

}  // namespace

// Builds the controls for every mode up front. showMode at the end hides the FTP-only ones,
// because the mode is still kNoMode.
TdlgBrowser::TdlgBrowser(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgBrowser"));
    setWindowFlag(Qt::WindowMinMaxButtonsHint);
    resize(720, 460);

    toolBar_ = new QToolBar(this);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar_->setIconSize(QSize(16, 16));
    // Named theme icons with a style icon as fallback, so each action still has an icon on
    // desktops without that theme.
    const auto icon = [this](const char* theme, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QLatin1StringView(theme), style()->standardIcon(fallback));
    };
    back_ = toolBar_->addAction(icon("go-previous", QStyle::SP_ArrowBack), tr("&Back"));
    up_ = toolBar_->addAction(icon("go-up", QStyle::SP_ArrowUp), tr("Up"));
    up_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F1));
    download_ =
        toolBar_->addAction(icon("document-save", QStyle::SP_DialogSaveButton), tr("Download"));
    QAction* cancel =
        toolBar_->addAction(icon("dialog-cancel", QStyle::SP_DialogCancelButton), tr("Cancel"));

    auto* selectMenu = new QMenu(this);
    selectMenu->addAction(tr("All"), QKeySequence::SelectAll, this, &TdlgBrowser::selectAll);
    selectMenu->addAction(tr("None"), this, &TdlgBrowser::selectNone);
    selectMenu->addAction(tr("Invert"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I), this,
                          &TdlgBrowser::invertSelection);
    selectMenu->addAction(tr("Using a Mask"), QKeySequence(Qt::KeypadModifier | Qt::Key_Plus), this,
                          &TdlgBrowser::selectByMask);
    auto* selectButton = new QToolButton(toolBar_);
    selectButton->setText(tr("Select"));
    selectButton->setIcon(icon("edit-select-all", QStyle::SP_DialogApplyButton));
    selectButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    selectButton->setPopupMode(QToolButton::InstantPopup);
    selectButton->setMenu(selectMenu);
    toolBar_->addWidget(selectButton);

    // Left empty here; setUpColumns fills it once the mode, and so the column set, is known.
    sortMenu_ = new QMenu(this);
    auto* sortButton = new QToolButton(toolBar_);
    sortButton->setText(tr("Sort by"));
    sortButton->setIcon(icon("view-sort-ascending", QStyle::SP_FileDialogListView));
    sortButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sortButton->setPopupMode(QToolButton::InstantPopup);
    sortButton->setMenu(sortMenu_);
    toolBar_->addWidget(sortButton);

    add_ = toolBar_->addAction(icon("list-add", QStyle::SP_FileDialogNewFolder), tr("Add"));
    remove_ = toolBar_->addAction(icon("list-remove", QStyle::SP_TrashIcon), tr("Remove"));
    folderPanel_ = toolBar_->addAction(icon("folder", QStyle::SP_DirIcon), tr("FTP Folders"));
    folderPanel_->setCheckable(true);
    folderPanel_->setChecked(true);

    // The entries' order must match the AddUsing values 0 to 2, because addUsing and setAddUsing
    // convert directly between index and enum.
    addUsing_ = new QComboBox(toolBar_);
    addUsing_->addItems(
        {tr("default parameters"), tr("properties dialog"), tr("\"Save As\" dialog")});
    addUsing_->setToolTip(tr("Add selected links using"));
    auto* addUsingLabel =
        new QLabel(tr("Add selected links using") + QStringLiteral(" "), toolBar_);
    auto* addUsingBox = new QWidget(toolBar_);
    auto* addUsingLayout = new QHBoxLayout(addUsingBox);
    addUsingLayout->setContentsMargins(8, 0, 0, 0);
    addUsingLayout->addWidget(addUsingLabel);
    addUsingLayout->addWidget(addUsing_);
    // Kept as the toolbar's action so that showMode can hide the whole label-and-box widget
    // outside link mode.
    addUsingAction_ = toolBar_->addWidget(addUsingBox);

    // The FTP browser's address bar.
    addressBar_ = new QToolBar(this);
    QToolBar* addressBar = addressBar_;
    addressBar->setIconSize(QSize(16, 16));
    addressBar->addWidget(new QLabel(tr("Address:") + QStringLiteral(" "), addressBar));
    address_ = new QComboBox(addressBar);
    address_->setEditable(true);
    // The address history keeps up to 15 entries, and typed text is cut at 900 characters.
    address_->setMaxCount(15);
    address_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    address_->lineEdit()->setMaxLength(900);
    addressAction_ = addressBar->addWidget(address_);
    openAction_ = addressBar->addAction(icon("go-jump", QStyle::SP_ArrowForward), tr("Open"));

    folders_ = new QTreeWidget(this);
    folders_->setHeaderHidden(true);
    folders_->setObjectName(QStringLiteral("tvFolders"));
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("lvFiles"));
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setUniformRowHeights(true);
    list_->setAlternatingRowColors(true);
    // Right-clicking the list shows the actions that listAction adds to it below.
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    list_->header()->setSortIndicatorShown(true);
    // Starts with no sort column, matching sortColumn_ = -1, so rows stay in arrival order.
    list_->header()->setSortIndicator(-1, Qt::AscendingOrder);
    list_->header()->setSectionsClickable(true);
    splitter_ = new QSplitter(this);
    splitter_->addWidget(folders_);
    splitter_->addWidget(list_);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({180, 540});

    status_ = new QLabel(this);
    auto* statusBar = new QStatusBar(this);
    statusBar->addWidget(status_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar_);
    layout->addWidget(addressBar);
    layout->addWidget(splitter_, 1);
    layout->addWidget(statusBar);

    // The list's own menu.
    const auto listAction = [this](const QString& text, auto slot) {
        auto* action = new QAction(text, list_);
        connect(action, &QAction::triggered, this, slot);
        list_->addAction(action);
        return action;
    };
    listAction(tr("Select &All"), &TdlgBrowser::selectAll);
    listAction(tr("Select &None"), &TdlgBrowser::selectNone);
    listAction(tr("&Invert Selection"), &TdlgBrowser::invertSelection);
    listAction(tr("Select By &Mask"), &TdlgBrowser::selectByMask);
    // Kept so that showMode can hide copying in archive mode, where rows carry no address.
    copyUrls_ = listAction(Msg(48), &TdlgBrowser::copyAddresses);

    // Download and Cancel both go through the overridden done, which in FTP mode may ask before
    // closing.
    connect(download_, &QAction::triggered, this, &QDialog::accept);
    connect(cancel, &QAction::triggered, this, &QDialog::reject);
    connect(add_, &QAction::triggered, this, [this] { chooseSelected(true); });
    connect(remove_, &QAction::triggered, this, [this] { chooseSelected(false); });
    connect(folderPanel_, &QAction::toggled, folders_, &QWidget::setVisible);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &TdlgBrowser::updateStatus);
    // Each check-box change arrives here, and itemChanged passes it on to the FTP browser's chosen
    // set.
    connect(list_, &QTreeWidget::itemChanged, this, &TdlgBrowser::itemChanged);
    connect(list_, &QTreeWidget::itemActivated, this, &TdlgBrowser::itemActivated);
    connect(list_->header(), &QHeaderView::sectionClicked, this, &TdlgBrowser::sortBy);
    connect(openAction_, &QAction::triggered, this,
            [this] { openAddress(address_->currentText()); });
    connect(address_->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { openAddress(address_->currentText()); });
    // Up opens the parent folder only when the FTP browser reports one. showListing also disables
    // the action when there is none.
    connect(up_, &QAction::triggered, this, [this] {
        if (ftp_ && !ftp_->parentFolder().isEmpty()) openAddress(ftp_->parentFolder());
    });
    connect(back_, &QAction::triggered, this, [this] {
        QString text = address_->currentText();
        if (text.endsWith(u'/')) text.chop(1);
        if (text.count(u'/') > 3) openAddress(text.left(text.lastIndexOf(u'/') + 1));
    });
    connect(folders_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        QStringList parts;
        for (QTreeWidgetItem* node = item; node; node = node->parent())
            parts.prepend(node->text(0));
        openAddress(parts.join(u'/') + u'/');
    });
    showMode();
}

TdlgBrowser::~TdlgBrowser() = default;

// Fixes the mode on first use. Asking again for the same mode succeeds silently. Asking for a
// different mode shows a non-blocking warning and returns false, so one window never mixes kinds
// of rows.
bool TdlgBrowser::takeMode(Mode mode) {
    if (mode_ == mode) return true;
    if (mode_ != kNoMode) {
        auto* box =
            new QMessageBox(QMessageBox::Warning, windowTitle(),
                            QStringLiteral("TBrowseForm types error"), QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return false;
    }
    mode_ = mode;
    setUpColumns();
    showMode();
    return true;
}

// Sets captions and widths from columnsOf, then rebuilds the Sort by menu. The menu gets a None
// entry plus one per column, made exclusive by the action group, with the entry for sortColumn_
// checked.
void TdlgBrowser::setUpColumns() {
    const QList<Column> columns = columnsOf(mode_);
    QStringList captions;
    for (const Column& column : columns)
        captions << column.caption;
    list_->setColumnCount(int(columns.size()));
    list_->setHeaderLabels(captions);
    for (int i = 0; i < columns.size(); ++i) {
        // At least as wide as the caption: the narrow icon columns would cut theirs.
        list_->setColumnWidth(i, qMax(columns[i].width, list_->header()->sectionSizeHint(i)));
        if (columns[i].numeric)
            list_->headerItem()->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
    }
    sortMenu_->clear();
    auto* group = new QActionGroup(sortMenu_);
    const auto sortChoice = [this, group](const QString& text, int column) {
        // Captions may hold '&' mnemonic markers, which are removed for the menu text.
        QAction* action = sortMenu_->addAction(QString(text).remove(u'&'));
        action->setCheckable(true);
        action->setChecked(column == sortColumn_);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, column] { sortBy(column); });
    };
    sortChoice(tr("None"), -1);
    for (int i = 0; i < columns.size(); ++i)
        sortChoice(columns[i].caption, i);
    sortMenu_->addSeparator();
    descending_ = sortMenu_->addAction(tr("Descending"));
    descending_->setCheckable(true);
    // Toggling Descending sorts again by the current column in the new order.
    connect(descending_, &QAction::toggled, this, [this] { sortBy(sortColumn_); });
}

// FTP-only controls show only in FTP mode and the "Add using" box only for links. Copy shows only
// in modes whose rows have addresses.
void TdlgBrowser::showMode() {
    const bool ftp = mode_ == kFtp;
    for (QAction* action : {back_, up_, add_, remove_, folderPanel_, addressAction_, openAction_})
        action->setVisible(ftp);
    addressBar_->setVisible(ftp);
    folders_->setVisible(ftp && folderPanel_->isChecked());
    addUsingAction_->setVisible(mode_ == kLinks);
    copyUrls_->setVisible(mode_ == kLinks || ftp);
    if (mode_ == kLinks) setWindowTitle(tr("Select links to download"));
    updateStatus();
}

// --- Filling -------------------------------------------------------------------------------

bool TdlgBrowser::addLink(const QString& address, const QString& comment, bool preselected) {
    // The item joins the list when it is constructed, so the count already includes it: the first
    // link gets order 0.
    if (!takeMode(kLinks)) return false;
    auto* item = new BrowseItem(list_);
    const QString name = LinkFileName(address, false);
    item->setIcon(0, iconForName(name, false));
    item->setText(1, name);
    item->setText(2, comment);
    item->setText(3, address);
    item->setToolTip(3, address);
    item->setData(0, kOrderRole, list_->topLevelItemCount() - 1);
    item->setData(0, kAddressRole, address);
    item->setSelected(preselected);
    updateStatus();
    return true;
}

bool TdlgBrowser::addArchiveItem(const QString& path, const QString& dateText, const QString& crc,
                                 bool preselected, qint64 size, qint64 packed) {
    if (!takeMode(kArchive)) return false;
    auto* item = new BrowseItem(list_);
    // Either slash separates folders. With neither, lastIndexOf gives -1, so the name is the whole
    // path and the folder column is empty.
    const qsizetype separator = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QString name = path.mid(separator + 1);
    item->setIcon(0, iconForName(name, false));
    item->setText(1, name);
    item->setText(2, path.left(separator + 1));
    item->setText(3, BrowseList::shortSize(size));
    item->setText(4, dateText);
    // The saving ratio is skipped for size 0, which would divide by zero. Size 1000 and packed 250
    // give qRound(0.75 × 100) = 75%.
    if (size > 0)
        item->setText(5,
                      QString::number(qRound((1.0 - double(packed) / double(size)) * 100)) + u'%');
    item->setText(6, BrowseList::shortSize(packed));
    item->setText(7, crc);
    for (int column : {3, 5, 6, 7})
        item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    item->setData(0, kOrderRole, list_->topLevelItemCount() - 1);
    // The packed size, not the full size, is what statusText totals for the selection.
    item->setData(0, kSizeRole, packed);
    item->setSelected(preselected);
    updateStatus();
    return true;
}

void TdlgBrowser::browseFtp(FtpListingSource& source, const QString& address) {
    // In another mode, takeMode only shows its warning and nothing is listed.
    if (mode_ != kNoMode && mode_ != kFtp) {
        takeMode(kFtp);  // refused, and said so
        return;
    }
    // ftp_ must exist before takeMode, because takeMode ends in updateStatus and statusText, which
    // read ftp_ in FTP mode.
    ftp_ = std::make_unique<FtpFolderBrowser>(source);
    takeMode(kFtp);
    ftp_->listed = [this](int message) { showListing(message); };
    const QString start = address.endsWith(u'/') ? address : address + u'/';
    if (start.compare(QLatin1StringView("ftp:///"), Qt::CaseInsensitive) == 0 ||
        start.compare(QLatin1StringView("ftp://"), Qt::CaseInsensitive) == 0) {
        setWindowTitle(Msg(142));
        status_->setText(Msg(143));
        address_->setEditText(QStringLiteral("ftp://"));
        return;
    }
    openAddress(start);
}

// --- FTP -----------------------------------------------------------------------------------

void TdlgBrowser::openAddress(const QString& typed) {
    // Does nothing until browseFtp has made the FTP browser.
    if (!ftp_) return;
    QString address = typed.trimmed();
    if (!address.startsWith(QLatin1StringView("ftp://"), Qt::CaseInsensitive))
        address.prepend(QStringLiteral("ftp://"));
    if (address.size() <= 6) return;
    if (!address.endsWith(u'/')) address += u'/';
    // The listing result arrives through the listed callback set in browseFtp, which calls
    // showListing.
    ftp_->open(address);
    // The address bar shows the address without its login.
    address_->setEditText(ftp_->folder().isEmpty() ? QString() : address_->currentText());
    status_->setText(ftp_->lastStatus());
}

// A nonzero message is an error, shown in a non-blocking box: message 150 as critical, any other
// as a warning. The list is left as it was.
void TdlgBrowser::showListing(int message) {
    if (message != 0) {
        auto* box = new QMessageBox(message == 150 ? QMessageBox::Critical : QMessageBox::Warning,
                                    windowTitle(), Msg(message), QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        updateStatus();
        return;
    }
    // filling_ makes itemChanged ignore the check states set below; otherwise each one would be
    // fed back to choose while the list is rebuilt.
    filling_ = true;
    list_->clear();
    const QList<FtpEntry>& entries = ftp_->entries();
    for (int i = 0; i < entries.size(); ++i) {
        const FtpEntry& entry = entries[i];
        auto* item = new BrowseItem(list_);
        item->setIcon(0, iconForName(entry.name, entry.folder));
        item->setText(1, entry.name);
        if (entry.size >= 0) item->setText(2, BrowseList::shortSize(entry.size));
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(3, entry.attributes);
        // The entry's index, so that itemChanged can find the entry again however the view is
        // sorted.
        item->setData(0, kOrderRole, i);
        item->setData(0, kFolderRole, entry.folder);
        item->setData(0, kSizeRole, entry.size);
        if (!entry.folder)
            item->setCheckState(0, ftp_->isChosen(entry) ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
    setWindowTitle(Msg(151) + u' ' + ftp_->folder());
    // The folder goes to the top of the address history unless it is already there.
    if (address_->findText(ftp_->folder()) < 0) address_->insertItem(0, ftp_->folder());
    address_->setEditText(ftp_->folder());
    up_->setEnabled(!ftp_->parentFolder().isEmpty());
    updateFolderTree();
    updateStatus();
}

void TdlgBrowser::updateFolderTree() {
    const QString folder = ftp_->folder();
    const qsizetype hostEnd = folder.indexOf(u'/', 6);
    const QString root = folder.left(hostEnd);
    QTreeWidgetItem* node = nullptr;
    for (int i = 0; i < folders_->topLevelItemCount(); ++i)
        if (folders_->topLevelItem(i)->text(0) == root) node = folders_->topLevelItem(i);
    if (!node) {
        node = new QTreeWidgetItem(folders_, {root});
        node->setIcon(0, style()->standardIcon(QStyle::SP_DriveNetIcon));
    }
    for (const QString& part : folder.mid(hostEnd + 1).split(u'/', Qt::SkipEmptyParts)) {
        if (part.contains(u'?')) break;
        QTreeWidgetItem* child = nullptr;
        for (int i = 0; i < node->childCount(); ++i)
            if (node->child(i)->text(0) == part) child = node->child(i);
        if (!child) {
            child = new QTreeWidgetItem({part});
            child->setIcon(0, iconForName(part, true));
            int at = 0;
            while (at < node->childCount() &&
                   QString::compare(node->child(at)->text(0), part, Qt::CaseInsensitive) < 0)
                ++at;
            node->insertChild(at, child);
        }
        node->setExpanded(true);
        node = child;
    }
    folders_->setCurrentItem(node);
}

// Only check-column changes on FTP file rows outside filling are passed on. The row's order role
// indexes entries, and an index out of range is dropped.
void TdlgBrowser::itemChanged(QTreeWidgetItem* item, int column) {
    if (filling_ || !ftp_ || column != 0 || item->data(0, kFolderRole).toBool()) return;
    const int row = item->data(0, kOrderRole).toInt();
    if (row < 0 || row >= ftp_->entries().size()) return;
    ftp_->choose(ftp_->entries()[row], item->checkState(0) == Qt::Checked);
    updateStatus();
}

// Sets check states only; each change then goes through itemChanged to the FTP browser.
void TdlgBrowser::chooseSelected(bool chosen) {
    for (QTreeWidgetItem* item : list_->selectedItems())
        if (!item->data(0, kFolderRole).toBool())
            item->setCheckState(0, chosen ? Qt::Checked : Qt::Unchecked);
}

// Activating a folder opens it under the current folder, whose address ends with '/'.
void TdlgBrowser::itemActivated(QTreeWidgetItem* item) {
    if (mode_ == kFtp && item->data(0, kFolderRole).toBool())
        openAddress(ftp_->folder() + item->text(1) + u'/');
}

QMap<QString, qint64> TdlgBrowser::chosenFiles() const {
    return ftp_ ? ftp_->chosen() : QMap<QString, qint64>();
}

QStringList TdlgBrowser::ftpAddressesToAdd() const {
    return ftp_ ? ftp_->addressesToAdd() : QStringList();
}

// --- Selection, sorting, copying -----------------------------------------------------------

void TdlgBrowser::selectAll() {
    list_->selectAll();
}

void TdlgBrowser::selectNone() {
    list_->clearSelection();
}

// All rows are top-level, so this flips every row.
void TdlgBrowser::invertSelection() {
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        item->setSelected(!item->isSelected());
    }
}

// The dialog is non-modal and deletes itself on close; applyMask runs only if the user confirms a
// text.
void TdlgBrowser::selectByMask() {
    auto* dialog = new QInputDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("Select files using substring or wildcards search"));
    dialog->setLabelText(tr("Please enter substring or filename with wildcards to select:"));
    connect(dialog, &QInputDialog::textValueSelected, this, &TdlgBrowser::applyMask);
    dialog->open();
}

// Adds matching files to the current selection without clearing it. Folder rows are never
// selected.
void TdlgBrowser::applyMask(const QString& mask) {
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        if (!item->data(0, kFolderRole).toBool() && BrowseList::matchesMask(item->text(1), mask))
            item->setSelected(true);
    }
}

// FTP rows join the current folder and the name. Other rows use their stored address, which is
// empty for archive files.
QString TdlgBrowser::addressOfRow(const QTreeWidgetItem* item) const {
    if (mode_ == kFtp) return ftp_->folder() + item->text(1);
    return item->data(0, kAddressRole).toString();
}

// Collects the selected rows in list order, each followed by CRLF; nothing is copied when none are
// selected. The signal lets listeners tell this text from text the user copied.
void TdlgBrowser::copyAddresses() {
    QString text;
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        if (list_->topLevelItem(i)->isSelected())
            text += addressOfRow(list_->topLevelItem(i)) + QStringLiteral("\r\n");
    if (text.isEmpty()) return;
    QApplication::clipboard()->setText(text);
    emit copiedToClipboard(text);
}

// descending_ is null until setUpColumns runs, for example when the header is clicked before any
// mode is set, and the order is then ascending. The current item is scrolled back into view after
// sorting moves it.
void TdlgBrowser::sortBy(int column) {
    sortColumn_ = column;
    const Qt::SortOrder order =
        descending_ && descending_->isChecked() ? Qt::DescendingOrder : Qt::AscendingOrder;
    QTreeWidgetItem* current = list_->currentItem();
    list_->sortItems(column, order);
    list_->header()->setSortIndicator(column, order);
    if (current) list_->scrollToItem(current);
}

// --- Status and result ---------------------------------------------------------------------

QString TdlgBrowser::statusText() const {
    // Archive mode gives the count and total packed size of the selection; link mode gives the
    // count and a fixed text. FTP mode gives the count and total size of the chosen files, with
    // negative sizes counted as 0. When nothing is chosen or that total is 0, it shows the FTP
    // browser's last status instead.
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    switch (mode_) {
        case kArchive: {
            qint64 packed = 0;
            for (const QTreeWidgetItem* item : selected)
                packed += item->data(0, kSizeRole).toLongLong();
            return QString::number(selected.size()) + u' ' + Msg(152) + u' ' +
                   BrowseList::shortSize(packed);
        }
        case kLinks:
            return QString::number(selected.size()) + u' ' + Msg(152) + u' ' + Msg(31);
        case kFtp: {
            qint64 total = 0;
            for (const qint64 size : ftp_->chosen())
                total += std::max<qint64>(size, 0);
            if (!ftp_->chosen().isEmpty() && total > 0)
                return QString::number(ftp_->chosen().size()) + u' ' + Msg(152) + u' ' +
                       BrowseList::shortSize(total);
            return ftp_->lastStatus();
        }
        default:
            return {};
    }
}

void TdlgBrowser::updateStatus() {
    status_->setText(statusText());
    // In FTP mode Download stays enabled with nothing chosen, because done then asks the user; in
    // other modes it needs a selection. Add and Remove follow the selection.
    const bool something =
        mode_ == kFtp ? ftp_ && !ftp_->chosen().isEmpty() : !list_->selectedItems().isEmpty();
    download_->setEnabled(mode_ == kFtp || something);
    add_->setEnabled(!list_->selectedItems().isEmpty());
    remove_->setEnabled(!list_->selectedItems().isEmpty());
}

// The order roles of the selected rows, sorted, so the caller gets arrival order whatever the
// view's sort.
QList<int> TdlgBrowser::chosenRows() const {
    QList<int> rows;
    for (const QTreeWidgetItem* item : list_->selectedItems())
        rows << item->data(0, kOrderRole).toInt();
    std::sort(rows.begin(), rows.end());
    return rows;
}

TdlgBrowser::AddUsing TdlgBrowser::addUsing() const {
    // The cast relies on the combo box entries being in the enum's order.
    return AddUsing(addUsing_->currentIndex());
}

void TdlgBrowser::setAddUsing(AddUsing how) {
    addUsing_->setCurrentIndex(int(how));
}

void TdlgBrowser::done(int result) {
    // "Download" with no file checked in an FTP browser asks before it closes.
    if (result == QDialog::Accepted && mode_ == kFtp && ftp_->chosen().isEmpty()) {
        auto* box = new QMessageBox(QMessageBox::Question, windowTitle(), Msg(153),
                                    QMessageBox::Yes | QMessageBox::No, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        connect(box, &QMessageBox::finished, this, [this](int answer) {
            if (answer == QMessageBox::Yes) QDialog::done(QDialog::Accepted);
        });
        box->open();
        return;
    }
    if (ftp_) ftp_->stop();
    QDialog::done(result);
}

}  // namespace vantrel
