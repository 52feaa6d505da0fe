/*
 * Shows the download history as a filter field above a tree backed by HistoryTreeModel, with a
 * context menu for acting on records. All actions live in one menu. Those with a shortcut are also
 * added to the tree, and they fire only while the tree or one of its children has focus. The sort
 * order and the details choice are written to the settings and passed to the model, and typed
 * filter text reaches the model after a pause. Most actions use the record at the current index,
 * while copy, cut and delete use every record under the selected rows.
 */
#include "gui/history_panel.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "common/display_formats.h"
#include "common/message_table.h"
#include "common/settings_record.h"
#include "engine/download_job.h"
#include "engine/new_stream.h"
#include "gui/confirmation.h"
#include "gui/desktop_services.h"
#include "gui/export_dialog.h"
#include "gui/history_tree_model.h"
#include "gui/theme_icons.h"
#include "organise/download_history.h"
#include "shell/download_manager.h"
#include "shell/identity.h"

namespace vantrel {

namespace {

using Order = HistoryGrouping::Order;

// The confirmation item of deleting a history entry.
constexpr int kDeleteHistoryItem = 3;
// Typing pauses this long before the tree narrows.
constexpr int kFilterDelayMs = 150;

// The stored values 2 and 3 select server and file name; any other value falls back to date order.
Order storedOrder() {
    const int stored = CurrentSettings()->ViewSortHistory;
    return stored == 2 ? Order::kByServer : stored == 3 ? Order::kByFileName : Order::kByDate;
}

// The settings are copied, changed and published as a whole, so each change carries the current
// values of every other field.
void publish(const std::function<void(TDataRec&)>& change) {
    TDataRec settings = *CurrentSettings();
    change(settings);
    PublishSettings(settings);
}

// A read-only text box captioned "Advanced info", as wide as its longest line.
void showText(QWidget* parent, const QString& caption, const QString& text) {
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("dlgAdvancedInfo"));
    dialog->setWindowTitle(caption);
    auto* view = new QPlainTextEdit(text, dialog);
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(view);
    layout->addWidget(buttons);
    const QFontMetrics metrics(view->font());
    // The view is as wide as the widest line plus 40 pixels, capped at 900. For example, lines
    // measuring 300 and 520 pixels give a width of 560.
    int width = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        width = std::max(width, metrics.horizontalAdvance(line));
    // There is room for the line count plus two lines, and 16 more pixels; text with three
    // newlines gets five line spacings plus 16.
    const int lines = static_cast<int>(text.count(QLatin1Char('\n'))) + 2;
    view->setMinimumSize(std::min(width + 40, 900), metrics.lineSpacing() * lines + 16);
    dialog->open();
}

}  // namespace

HistoryPanel::HistoryPanel(DownloadHistory& history, QWidget* parent)
    : QWidget(parent),
      history_(history),
      model_(new HistoryTreeModel(history, this)),
      filter_(new QLineEdit(this)),
      tree_(new QTreeView(this)),
      menu_(new QMenu(this)) {
    setObjectName(QStringLiteral("HistoryPanel"));
    filter_->setObjectName(QStringLiteral("edtHistoryFilter"));
    filter_->setPlaceholderText(QStringLiteral("Filter the history"));
    filter_->setClearButtonEnabled(true);
    // The search icon only decorates the field, because no handler is connected to it.
    filter_->addAction(ThemeIcons::named({"edit-find", "system-search"}),
                       QLineEdit::LeadingPosition);
    tree_->setObjectName(QStringLiteral("tvHistory"));
    tree_->setModel(model_);
    tree_->header()->hide();
    tree_->setUniformRowHeights(true);
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Records can be dragged out of the tree, but nothing can be dropped into it.
    tree_->setDragEnabled(true);
    tree_->setDragDropMode(QAbstractItemView::DragOnly);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Double-clicks are handled below: a group toggles open or closed, and any other row shows its
    // info. Turning the built-in expansion off keeps a group from being toggled twice.
    tree_->setExpandsOnDoubleClick(false);
    menu_->setObjectName(QStringLiteral("pmHistory"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(filter_);
    layout->addWidget(tree_, 1);

    info_ = action(QStringLiteral("pmiAdvancedInfo"), QStringLiteral("Advanced &info"),
                   {"dialog-information", "help-about"});
    add_ = action(QStringLiteral("pmiAddToProjects"), QStringLiteral("Add to &projects list"),
                  {"list-add"});
    menu_->addSeparator();
    open_ = action(QStringLiteral("pmiOpenFile"), QStringLiteral("&Open file"), {"document-open"});
    openFolder_ = action(QStringLiteral("pmiOpenFolder"), QStringLiteral("Open file &directory"),
                         {"folder-open", "folder"});
    menu_->addSeparator();
    copyText_ = action(QStringLiteral("pmiCopyURL"), Msg(48), {"edit-copy"});
    copy_ = action(QStringLiteral("pmiCopy"), QStringLiteral("&Copy"), {"edit-copy"},
                   QKeySequence::Copy);
    cut_ =
        action(QStringLiteral("pmiCut"), QStringLiteral("Cu&t"), {"edit-cut"}, QKeySequence::Cut);
    delete_ = action(QStringLiteral("pmiDeleteHistory"), QStringLiteral("&Delete"),
                     {"edit-delete", "user-trash"}, QKeySequence::Delete);
    menu_->addSeparator();
    find_ = action(QStringLiteral("pmiFindHistory"), QStringLiteral("&Find..."),
                   {"edit-find", "system-search"}, QKeySequence::Find);
    QMenu* orderMenu = menu_->addMenu(QStringLiteral("&Sort"));
    orderMenu->setObjectName(QStringLiteral("pmiSortHistory"));
    auto* orders = new QActionGroup(this);
    const auto orderAction = [&](const char* name, const QString& text, Order order) {
        QAction* a = orderMenu->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setCheckable(true);
        orders->addAction(a);
        connect(a, &QAction::triggered, this, [this, order] { setOrder(order); });
        return a;
    };
    byDate_ = orderAction("pmiByDate", QStringLiteral("By &date"), Order::kByDate);
    byServer_ = orderAction("pmiByServer", QStringLiteral("By &server"), Order::kByServer);
    byName_ = orderAction("pmiByFileName", QStringLiteral("By &file name"), Order::kByFileName);
    details_ = menu_->addAction(QStringLiteral("Show d&etails"));
    details_->setObjectName(QStringLiteral("pmiHistoryDetails"));
    details_->setCheckable(true);
    refresh_ = action(QStringLiteral("pmiRefreshHistory"), QStringLiteral("&Refresh"),
                      {"view-refresh"}, QKeySequence::Refresh);
    menu_->addSeparator();
    export_ = action(QStringLiteral("pmiExportHistory"), QStringLiteral("&Export to file..."),
                     {"document-save-as", "document-export"});

    connect(info_, &QAction::triggered, this, &HistoryPanel::showAdvancedInfo);
    connect(add_, &QAction::triggered, this, &HistoryPanel::addToProjects);
    connect(open_, &QAction::triggered, this, &HistoryPanel::openFile);
    connect(openFolder_, &QAction::triggered, this, &HistoryPanel::openFolder);
    connect(copyText_, &QAction::triggered, this, &HistoryPanel::copyText);
    connect(copy_, &QAction::triggered, this, &HistoryPanel::copy);
    connect(cut_, &QAction::triggered, this, &HistoryPanel::cut);
    connect(delete_, &QAction::triggered, this, &HistoryPanel::deleteSelected);
    connect(find_, &QAction::triggered, this, &HistoryPanel::find);
    connect(details_, &QAction::toggled, this, &HistoryPanel::setDetails);
    connect(refresh_, &QAction::triggered, this, &HistoryPanel::showHistory);
    connect(export_, &QAction::triggered, this, &HistoryPanel::exportToFile);
    connect(tree_, &QTreeView::customContextMenuRequested, this, &HistoryPanel::popUp);
    connect(tree_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (model_->kindAt(index) == HistoryTreeModel::Kind::kGroup)
            tree_->setExpanded(index, !tree_->isExpanded(index));
        else
            showAdvancedInfo();
    });
    // After every model reset, the path to the newest entry is opened again.
    connect(model_, &QAbstractItemModel::modelReset, this, &HistoryPanel::expandNewest);

    filterDelay_.setSingleShot(true);
    filterDelay_.setInterval(kFilterDelayMs);
    // Each change restarts the single-shot timer, so a quick run of typing applies only its last
    // text.
    connect(filter_, &QLineEdit::textChanged, &filterDelay_, qOverload<>(&QTimer::start));
    connect(&filterDelay_, &QTimer::timeout, this, &HistoryPanel::applyFilter);

    // The check mark and the details flag come from the settings. The model is told its details
    // before its order.
    const Order order = storedOrder();
    (order == Order::kByServer     ? byServer_
     : order == Order::kByFileName ? byName_
                                   : byDate_)
        ->setChecked(true);
    details_->setChecked(CurrentSettings()->ViewHistoryDetails);
    model_->setDetails(CurrentSettings()->ViewHistoryDetails);
    model_->setOrder(order);
}

QAction* HistoryPanel::action(const QString& name, const QString& text, const QStringList& icons,
                              const QKeySequence& shortcut) {
    // Menu items appear in the order of these calls, with the separators added in between.
    QAction* a = menu_->addAction(ThemeIcons::named(icons), text);
    a->setObjectName(name);
    // Each action with a shortcut is also added to the tree, so the key works without opening the
    // menu. The context limits it to the tree and its children.
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        tree_->addAction(a);
    }
    return a;
}

void HistoryPanel::showHistory() {
    history_.Load();
}

// The model is rebuilt after unloading so the tree stops showing the unloaded records.
void HistoryPanel::hideHistory() {
    history_.Unload();
    model_->rebuild();
}

void HistoryPanel::expandNewest() {
    for (const QModelIndex& index : model_->newestPath())
        tree_->expand(index);
}

void HistoryPanel::applyFilter() {
    model_->setFilter(filter_->text().trimmed());
    // A non-empty filter opens groups and their first level below, so matches show at once.
    // Clearing the filter leaves expansion as it is.
    if (!model_->filter().isEmpty()) tree_->expandToDepth(1);
}

void HistoryPanel::popUp(const QPoint& position) {
    const QModelIndex under = tree_->indexAt(position);
    // Right-clicking a row outside the selection makes that row current, while right-clicking
    // inside the selection keeps the selection, so the actions apply to all of it.
    if (under.isValid() && !tree_->selectionModel()->isSelected(under))
        tree_->setCurrentIndex(under);
    updateActions();
    menu_->popup(tree_->viewport()->mapToGlobal(position));
}

void HistoryPanel::updateActions() {
    const QModelIndex current = tree_->currentIndex();
    const HistoryTreeModel::Kind kind = model_->kindAt(current);
    const THistoryRecord* record = model_->recordAt(current);
    const bool entry = current.isValid() && kind == HistoryTreeModel::Kind::kEntry;
    info_->setEnabled(record != nullptr);
    add_->setEnabled(record != nullptr);
    // Open file is enabled only for a completed record whose file exists when the menu opens.
    open_->setEnabled(record && record->completed() && QFileInfo::exists(record->path()));
    openFolder_->setEnabled(record != nullptr);
    copyText_->setEnabled(record != nullptr);
    // Entries, and rows without a record, get text 48; group or detail rows that belong to a
    // record get text 49.
    copyText_->setText(entry || !record ? Msg(48) : Msg(49));
    copy_->setEnabled(record != nullptr);
    cut_->setEnabled(record != nullptr);
    // Delete needs only a valid current row, so a whole group can be deleted.
    delete_->setEnabled(current.isValid());
    const bool loaded = history_.isLoaded();
    find_->setEnabled(loaded);
    export_->setEnabled(true);
    // In the search view, none of the three sort choices stays checked.
    if (model_->order() == Order::kSearch)
        for (QAction* order : {byDate_, byServer_, byName_})
            order->setChecked(false);
}

std::vector<const THistoryRecord*> HistoryPanel::selectedRecords() const {
    std::vector<const THistoryRecord*> records;
    // Records under each selected row are collected in order, each once. Selecting a group
    // together with one of its entries yields that entry only once.
    for (const QModelIndex& index : tree_->selectionModel()->selectedRows()) {
        for (const THistoryRecord* r : model_->recordsUnder(index))
            if (std::find(records.begin(), records.end(), r) == records.end()) records.push_back(r);
    }
    return records;
}

QString HistoryPanel::advancedInfo(const THistoryRecord& r) {
    const QLocale locale = QLocale::system();
    QStringList lines;
    lines << r.FileName + QLatin1Char(' ') + Msg(57) << QString();
    lines << Msg(75) + QStringLiteral(": ") + r.URL;
    lines << Msg(2) + QStringLiteral(": ") + r.Comment;
    // A size below 1 is shown as text 31 in lower case; otherwise it is the locale-formatted byte
    // count followed by text 56.
    lines << Msg(3) + QStringLiteral(": ") +
                 (r.FileSize >= 1 ? locale.toString(r.FileSize) + QLatin1Char(' ') + Msg(56)
                                  : Msg(31).toLower());
    if (r.AverageSpeed > 0)
        lines << MessageFill(55).s(locale.toString(static_cast<qint64>(r.AverageSpeed))).text();
    // The time is the size divided by the average speed, rounded down; 10,000,000 at 300,000 gives
    // 33, which is passed to TimeSpan.
    if (r.AverageSpeed > 0 && r.FileSize > 0)
        lines << Msg(5) + QStringLiteral(": ") +
                     DisplayFormats::TimeSpan(static_cast<qint64>(
                         std::floor(static_cast<double>(r.FileSize) / r.AverageSpeed)));
    lines << Msg(r.resumable() ? 53 : 54);
    return lines.join(QLatin1Char('\n'));
}

void HistoryPanel::showAdvancedInfo() {
    const THistoryRecord* record = model_->recordAt(tree_->currentIndex());
    if (record) showText(window(), QStringLiteral("Advanced info"), advancedInfo(*record));
}

void HistoryPanel::addToProjects() {
    const THistoryRecord* record = model_->recordAt(tree_->currentIndex());
    // The address, comment and file path go to whoever handles the signal; the panel itself adds
    // nothing.
    if (record) emit addToProjectsRequested(record->URL, record->Comment, record->path());
}

void HistoryPanel::openFile() {
    const THistoryRecord* record = model_->recordAt(tree_->currentIndex());
    if (!record) return;
    // Existence is checked when the action runs, since the file may have gone after the menu was
    // shown.
    if (!QFileInfo::exists(record->path())) {
        QMessageBox::critical(window(), Identity::productName(),
                              MessageFill(51).s(record->path()).text());
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(record->path()));
}

void HistoryPanel::openFolder() {
    const THistoryRecord* record = model_->recordAt(tree_->currentIndex());
    if (!record) return;
    // A download that never finished: its work file.
    DesktopServices::showInFolder(record->path(), record->path() + QStringLiteral(".Vantrel"));
}

void HistoryPanel::copyText() {
    const QModelIndex current = tree_->currentIndex();
    const THistoryRecord* record = model_->recordAt(current);
    if (!record) return;
    // A detail row copies its own shown text rather than the address, and the clipboard address is
    // not recorded.
    if (model_->kindAt(current) == HistoryTreeModel::Kind::kDetail) {
        QApplication::clipboard()->setText(current.data().toString());
        return;
    }
    // The monitor must not offer the address back as a new download.
    publish([&](TDataRec& s) { s.LastClpUrl = record->URL; });
    QApplication::clipboard()->setText(record->URL);
}

void HistoryPanel::copy() {
    const QModelIndex current = tree_->currentIndex();
    // On a detail row, Copy behaves like copying that row's text.
    if (model_->kindAt(current) == HistoryTreeModel::Kind::kDetail) return copyText();
    const std::vector<const THistoryRecord*> records = selectedRecords();
    if (records.empty()) return;
    // Each record becomes a download job: it starts from the program's defaults, then gets the
    // record's id, address, comment, folder, name and size. All jobs are written into one stream,
    // and the stream's text becomes the clipboard text.
    TNewStream stream(TAnStream::Mode::kAppend);
    const auto settings = CurrentSettings();
    for (const THistoryRecord* r : records) {
        TDClass job;
        DownloadManager::applyDefaults(job, *settings);
        job.UniID = r->ID;
        job.SetURL(r->URL);
        job.Comment = r->Comment;
        job.FFolder = r->Folder;
        job.FName = r->FileName;
        job.FileLength = r->FileSize;
        stream.WriteObject(job);
    }
    QApplication::clipboard()->setText(QString::fromUtf8(stream.Text()));
}

void HistoryPanel::cut() {
    const std::vector<const THistoryRecord*> records = selectedRecords();
    if (records.empty()) return;
    // Cut copies first and then deletes at once, without the confirmation that Delete asks for.
    copy();
    QList<int> ids;
    for (const THistoryRecord* r : records)
        ids << r->ID;
    history_.Delete(ids);
}

void HistoryPanel::deleteSelected() {
    const QModelIndex current = tree_->currentIndex();
    const std::vector<const THistoryRecord*> records = selectedRecords();
    if (records.empty()) return;
    // For a group, several records, or a current row without a record, the question names the
    // current row's shown text; for a single entry, it names the entry's file name.
    const QString what = model_->kindAt(current) == HistoryTreeModel::Kind::kGroup ||
                                 records.size() > 1 || !model_->recordAt(current)
                             ? current.data().toString()
                             : model_->recordAt(current)->FileName;
    deleteRecords(records, what);
}

void HistoryPanel::deleteRecords(const std::vector<const THistoryRecord*>& records,
                                 const QString& what) {
    QList<int> ids;
    for (const THistoryRecord* r : records)
        ids << r->ID;
    // Only the ids are captured for the answer handler, and the records are deleted only when the
    // user answers yes.
    AskConfirmation(window(), MessageFill(47).s(what).text(), kDeleteHistoryItem,
                    [this, ids](bool yes) {
                        if (yes) history_.Delete(ids);
                    });
}

void HistoryPanel::find() {
    auto* dialog = new QInputDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("dlgSearch"));
    dialog->setWindowTitle(Msg(50));
    dialog->setLabelText(Msg(26));
    connect(dialog, &QInputDialog::textValueSelected, this, [this](const QString& text) {
        // An empty search does nothing, and no hits shows a message with the tree unchanged.
        if (text.isEmpty()) return;
        std::vector<const THistoryRecord*> hits = history_.Search(text);
        if (hits.empty()) {
            QMessageBox::information(window(), Identity::productName(),
                                     MessageFill(27).s(text).text());
            return;
        }
        // Hits replace the tree's view, and the actions are updated so that the sort choices lose
        // their check marks.
        model_->showSearch(std::move(hits));
        updateActions();
    });
    dialog->open();
}

void HistoryPanel::setOrder(Order order) {
    // The order is stored as its numeric value, which storedOrder later reads back.
    publish([order](TDataRec& s) { s.ViewSortHistory = static_cast<quint8>(order); });
    model_->setOrder(order);
}

void HistoryPanel::setDetails(bool on) {
    publish([on](TDataRec& s) { s.ViewHistoryDetails = on; });
    model_->setDetails(on);
}

void HistoryPanel::exportToFile() {
    // The export dialog opens window-modal over the main window and deletes itself when it closes.
    auto* dialog = new TdlgExport(history_, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

}  // namespace vantrel
