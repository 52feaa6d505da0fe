/*
 * Presents the records of a DownloadHistory as a Qt tree model. The tree is grouped by year, month
 * and day or weeks ago, by server, or by file-name letter, or it is a flat list of search hits.
 * build lays out only group nodes and records each group's entries as members. Entry nodes, with
 * their optional detail rows, are created later by fetchMore in chunks as the view asks for them.
 * Slots connected to the history keep the tree current without a reset: onAdded finds or creates
 * the record's group, onChanged repaints its rows, and onRemoving deletes rows and prunes groups
 * left empty. groupOf_ maps each shown record to its group node, and every rebuild replaces all
 * nodes.
 */
#include "gui/history_tree_model.h"

#include <QLocale>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "common/ole_date.h"
#include "gui/theme_icons.h"
#include "organise/download_history.h"

namespace vantrel {

namespace {

// Entries made at a time when a group is expanded or scrolled through.
constexpr size_t kFetchChunk = 1000;

// Images of the tree.
constexpr int kDateImage = 9;
// Image numbers handed to ThemeIcons::history; kLetterImage also decorates the path detail row.
constexpr int kIncompleteImage = 11;
constexpr int kDateGroupImage = 21;
constexpr int kAddressImage = 23;
constexpr int kCommentImage = 24;
constexpr int kServerImage = 25;
constexpr int kLetterImage = 26;

// Day zero of record.Date, which counts days from this date; the time of day is the fractional
// part.
const QDate kEpoch(1899, 12, 30);

// The calendar day of an entry's date (its whole days since 1899-12-30 are local days).
QDate dayOf(const THistoryRecord& record) {
    // floor drops the time of day, so 45000.75 and 45000.1 give the same day, 45000 days after the
    // epoch.
    return kEpoch.addDays(static_cast<qint64>(std::floor(record.Date)));
}

// Zero-padded to four digits so that string comparison matches numeric order, which childGroup's
// sorted search depends on; 987 becomes "0987".
QString yearKey(int year) {
    return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
}

// Two digits, so "03" sorts before "11" as a string.
QString monthKey(int month) {
    return QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
}

// Weeks ago first (the most weeks first), then the days: keys that sort that way.
QString placeKey(const HistoryGrouping::DatePlace& place) {
    // Subtracting from 999 reverses the order: 5 weeks ago gives "w994" and 2 weeks ago "w997".
    // Because 'w' sorts before 'x', every week group comes before every day group.
    if (place.group == HistoryGrouping::DatePlace::Group::kWeeksAgo)
        return QStringLiteral("w%1").arg(999 - place.weeksAgo, 3, 10, QLatin1Char('0'));
    // ISO dates sort chronologically as strings, so day groups follow the calendar.
    return QStringLiteral("x") + place.day.toString(Qt::ISODate);
}

QString entryText(const THistoryRecord& record) {
    // An entry without a file name is shown by its address.
    return record.FileName.isEmpty() ? record.URL : record.FileName;
}

}  // namespace

// One tree node, whether root, group, entry or detail row. It owns its children, and row must
// equal its index in the parent's children, because indexOfNode builds indexes from it.
struct HistoryTreeModel::Node {
    Node* parent = nullptr;
    int row = 0;
    Kind kind = Kind::kGroup;
    QString key;
    QString text;
    int image = 0;
    std::vector<std::unique_ptr<Node>> children;
    // A group filled on demand: its entries, of which the first children.size() have nodes.
    std::vector<const THistoryRecord*> members;
    // Set once fetchMore has run; onAdded adds a visible row at once only for a group with this
    // set.
    bool fetched = false;
    // The shown record, for entry and detail nodes only; it stays null for groups and is not
    // owned.
    const THistoryRecord* record = nullptr;
    // Which field a detail row shows; other kinds ignore it.
    Detail detail = kDateRow;

    // After an insert or an erase at first, resets row for that child and every later one so that
    // indexes stay correct.
    void renumberFrom(size_t first) {
        for (size_t i = first; i < children.size(); ++i)
            children[i]->row = static_cast<int>(i);
    }
    // A group whose entries were never fetched still has members, so it is not taken for empty.
    bool isEmptyGroup() const { return children.empty() && members.empty(); }
};

// today_ is fixed here and changes only through setToday, which the history's dayChanged signal
// drives.
HistoryTreeModel::HistoryTreeModel(DownloadHistory& history, QObject* parent)
    : QAbstractItemModel(parent), history_(history), today_(QDate::currentDate()) {
    root_ = std::make_unique<Node>();
    connect(&history_, &DownloadHistory::recordAdded, this, &HistoryTreeModel::onAdded);
    connect(&history_, &DownloadHistory::recordChanged, this, &HistoryTreeModel::onChanged);
    connect(&history_, &DownloadHistory::recordsRemoving, this, &HistoryTreeModel::onRemoving);
    connect(&history_, &DownloadHistory::loaded, this, &HistoryTreeModel::rebuild);
    connect(&history_, &DownloadHistory::dayChanged, this, [this] {
        setToday(QDate::currentDate());
    });
    // A plain build with no reset signals, since no view can be attached yet.
    build();
}

HistoryTreeModel::~HistoryTreeModel() = default;

void HistoryTreeModel::setOrder(Order order) {
    // Search order comes only through showSearch, which brings the hits; choosing any other order
    // drops them.
    if (order == Order::kSearch) return;
    order_ = order;
    searchHits_.clear();
    rebuild();
}

void HistoryTreeModel::setDetails(bool on) {
    if (details_ == on) return;
    details_ = on;
    rebuild();
}

void HistoryTreeModel::setFilter(const QString& text) {
    if (filter_ == text) return;
    filter_ = text;
    // The matcher is built once per filter text, not once per record.
    filterMatcher_ = QStringMatcher(text, Qt::CaseInsensitive);
    rebuild();
}

void HistoryTreeModel::showSearch(std::vector<const THistoryRecord*> hits) {
    // The hits are shown as given, still narrowed by the filter in visibleRecords.
    order_ = Order::kSearch;
    searchHits_ = std::move(hits);
    rebuild();
}

void HistoryTreeModel::setToday(const QDate& today) {
    if (today_ == today) return;
    today_ = today;
    // Only date grouping depends on today, through day names and weeks ago, so the other orders
    // keep their tree.
    if (order_ == Order::kByDate) rebuild();
}

void HistoryTreeModel::rebuild() {
    // A reset is needed because build replaces every node, and indexes hold raw Node pointers.
    beginResetModel();
    build();
    endResetModel();
}

bool HistoryTreeModel::passesFilter(const THistoryRecord& record) const {
    // An empty filter lets every record through.
    return filter_.isEmpty() || HistoryGrouping::matches(record, filterMatcher_);
}

std::vector<const THistoryRecord*> HistoryTreeModel::visibleRecords() const {
    std::vector<const THistoryRecord*> records;
    // In search order only the hit list is filtered, never the whole history.
    if (order_ == Order::kSearch) {
        for (const THistoryRecord* r : searchHits_)
            if (passesFilter(*r)) records.push_back(r);
        return records;
    }
    records.reserve(history_.records().size());
    for (const auto& r : history_.records())
        if (passesFilter(*r)) records.push_back(r.get());
    return records;
}

void HistoryTreeModel::build() {
    root_ = std::make_unique<Node>();
    groupOf_.clear();
    // A history not yet loaded leaves an empty root, so the view shows no rows.
    if (!history_.isLoaded()) return;
    std::vector<const THistoryRecord*> records = visibleRecords();
    // The builders below treat records as sorted after this call, with keys[i] the group key of
    // records[i].
    const std::vector<QString> keys = HistoryGrouping::sort(records, order_);
    switch (order_) {
        case Order::kSearch:
            // Search hits sit directly under the root as members; the root has kind kGroup, so
            // fetchMore fills it in chunks like any group.
            root_->members = std::move(records);
            for (const THistoryRecord* r : root_->members)
                groupOf_.insert(r, root_.get());
            break;
        case Order::kByDate:
            buildByDate(records);
            break;
        case Order::kByServer:
        case Order::kByFileName:
            buildByKey(records, keys);
            break;
    }
}

// Always appends, so it suits build, where sorted input already gives each group its place; later
// additions go through childGroup.
HistoryTreeModel::Node* HistoryTreeModel::newGroup(Node* parent, const QString& key,
                                                   const QString& text, int image) {
    auto node = std::make_unique<Node>();
    node->parent = parent;
    node->row = static_cast<int>(parent->children.size());
    node->key = key;
    node->text = text;
    node->image = image;
    parent->children.push_back(std::move(node));
    return parent->children.back().get();
}

// A new year resets the month, and a new month resets the day or week group, so a group is reused
// only for consecutive records.
void HistoryTreeModel::buildByDate(const std::vector<const THistoryRecord*>& sorted) {
    Node* year = nullptr;
    Node* month = nullptr;
    Node* group = nullptr;
    bool oldMonth = false;
    for (const THistoryRecord* r : sorted) {
        const QDate day = dayOf(*r);
        const QString yKey = yearKey(day.year());
        // With sorted input each year key appears in one run, so one group per year results.
        if (!year || year->key != yKey) {
            year = newGroup(root_.get(), yKey, HistoryGrouping::yearText(day.year()),
                            kDateGroupImage);
            month = nullptr;
        }
        const QString mKey = monthKey(day.month());
        if (!month || month->key != mKey) {
            month = newGroup(year, mKey, HistoryGrouping::monthText(day.month()), kDateGroupImage);
            group = nullptr;
            // The entries come oldest first: this is the month's oldest.
            oldMonth = HistoryGrouping::placeByDate(day, day, today_).group ==
                       HistoryGrouping::DatePlace::Group::kNone;
        }
        // A month whose oldest entry has no recent place (kNone) keeps all its entries directly as
        // members, with no day or week groups.
        if (oldMonth) {
            month->members.push_back(r);
            groupOf_.insert(r, month);
            continue;
        }
        const HistoryGrouping::DatePlace place = HistoryGrouping::placeByDate(day, day, today_);
        const QString gKey = placeKey(place);
        // Consecutive entries with the same place key share one day or week group.
        if (!group || group->key != gKey) {
            const QString text = place.group == HistoryGrouping::DatePlace::Group::kDay
                                     ? HistoryGrouping::dayText(place.day, today_)
                                     : HistoryGrouping::weeksAgoText(place.weeksAgo);
            group = newGroup(month, gKey, text, kDateGroupImage);
        }
        group->members.push_back(r);
        groupOf_.insert(r, group);
    }
}

void HistoryTreeModel::buildByKey(const std::vector<const THistoryRecord*>& sorted,
                                  const std::vector<QString>& keys) {
    const bool byServer = order_ == Order::kByServer;
    Node* group = nullptr;
    for (size_t i = 0; i < sorted.size(); ++i) {
        const QString& key = keys[i];
        if (!group || group->key != key) {
            // Server groups show the host in lower case; letter groups show their key.
            const QString text = byServer ? HistoryGrouping::hostOf(sorted[i]->URL).toLower() : key;
            group = newGroup(root_.get(), key, text, byServer ? kServerImage : kLetterImage);
        }
        group->members.push_back(sorted[i]);
        groupOf_.insert(sorted[i], group);
    }
}

// Sends no model signals; fetchMore and onAdded bracket it with begin/endInsertRows.
void HistoryTreeModel::addEntryNode(Node* group, const THistoryRecord* record) {
    auto entry = std::make_unique<Node>();
    entry->parent = group;
    entry->row = static_cast<int>(group->children.size());
    entry->kind = Kind::kEntry;
    entry->record = record;
    if (details_) {
        // Detail rows are made together with the entry in this fixed order; an empty comment is
        // skipped, so an entry has three or four rows.
        for (const Detail detail : {kDateRow, kAddressRow, kCommentRow, kPathRow}) {
            if (detail == kCommentRow && record->Comment.isEmpty()) continue;
            auto row = std::make_unique<Node>();
            row->parent = entry.get();
            row->row = static_cast<int>(entry->children.size());
            row->kind = Kind::kDetail;
            row->record = record;
            row->detail = detail;
            entry->children.push_back(std::move(row));
        }
    }
    group->children.push_back(std::move(entry));
}

HistoryTreeModel::Node* HistoryTreeModel::nodeAt(const QModelIndex& index) const {
    // An invalid index stands for the root; internal pointers are valid only until the next
    // rebuild.
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : root_.get();
}

QModelIndex HistoryTreeModel::indexOfNode(const Node* node) const {
    if (!node || node == root_.get()) return {};
    return createIndex(node->row, 0, const_cast<Node*>(node));
}

QModelIndex HistoryTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const Node* node = nodeAt(parent);
    // There is a single column; any other column or a row out of range gives an invalid index.
    if (column != 0 || row < 0 || static_cast<size_t>(row) >= node->children.size()) return {};
    return createIndex(row, 0, node->children[static_cast<size_t>(row)].get());
}

QModelIndex HistoryTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    return indexOfNode(nodeAt(child)->parent);
}

int HistoryTreeModel::rowCount(const QModelIndex& parent) const {
    // By Qt convention, only column 0 has children.
    if (parent.column() > 0) return 0;
    return static_cast<int>(nodeAt(parent)->children.size());
}

int HistoryTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool HistoryTreeModel::hasChildren(const QModelIndex& parent) const {
    const Node* node = nodeAt(parent);
    // Unfetched members count, so the view shows an expander before any entry node exists.
    return !node->children.empty() || !node->members.empty();
}

bool HistoryTreeModel::canFetchMore(const QModelIndex& parent) const {
    const Node* node = nodeAt(parent);
    // Entries and detail rows never fetch, since detail rows are built with their entry.
    return node->kind == Kind::kGroup && node->children.size() < node->members.size();
}

void HistoryTreeModel::fetchMore(const QModelIndex& parent) {
    Node* node = nodeAt(parent);
    if (!canFetchMore(parent)) return;
    const size_t first = node->children.size();
    // last is inclusive. With 2500 members and 1000 nodes made, first is 1000 and last is
    // min(2500, 2000) − 1 = 1999.
    const size_t last = std::min(node->members.size(), first + kFetchChunk) - 1;
    beginInsertRows(parent, static_cast<int>(first), static_cast<int>(last));
    for (size_t i = first; i <= last; ++i)
        addEntryNode(node, node->members[i]);
    node->fetched = true;
    endInsertRows();
}

QVariant HistoryTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const Node* node = nodeAt(index);
    switch (node->kind) {
        case Kind::kGroup:
            if (role == Qt::DisplayRole) return node->text;
            if (role == Qt::DecorationRole) return ThemeIcons::history(node->image);
            return {};
        case Kind::kEntry: {
            const THistoryRecord& r = *node->record;
            if (role == Qt::DisplayRole) return entryText(r);
            if (role == Qt::DecorationRole)
                return r.completed() ? ThemeIcons::fileType(r.FileName)
                                     : ThemeIcons::history(kIncompleteImage);
            // The tooltip shows the saved path, then the address on the next line.
            if (role == Qt::ToolTipRole) return r.path() + QLatin1Char('\n') + r.URL;
            return {};
        }
        case Kind::kDetail:
            break;
    }
    const THistoryRecord& r = *node->record;
    switch (node->detail) {
        case kDateRow:
            if (role == Qt::DisplayRole)
                return QLocale::system().toString(dateTimeFromOle(r.Date), QLocale::ShortFormat);
            if (role == Qt::DecorationRole) return ThemeIcons::history(kDateImage);
            break;
        case kAddressRow:
            if (role == Qt::DisplayRole) return r.URL;
            if (role == Qt::DecorationRole) return ThemeIcons::history(kAddressImage);
            break;
        case kCommentRow:
            if (role == Qt::DisplayRole) return r.Comment;
            if (role == Qt::DecorationRole) return ThemeIcons::history(kCommentImage);
            break;
        case kPathRow:
            if (role == Qt::DisplayRole) return r.path();
            if (role == Qt::DecorationRole) return ThemeIcons::history(kLetterImage);
            break;
    }
    return {};
}

Qt::ItemFlags HistoryTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only entries can be dragged; groups and detail rows are only selectable.
    if (nodeAt(index)->kind == Kind::kEntry) flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList HistoryTreeModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list"), QStringLiteral("text/plain")};
}

// Group and detail rows are skipped, and a selection holding no entry gives nullptr, so no drag
// starts.
QMimeData* HistoryTreeModel::mimeData(const QModelIndexList& indexes) const {
    QList<QUrl> urls;
    QStringList texts;
    for (const QModelIndex& index : indexes) {
        const Node* node = nodeAt(index);
        if (node->kind != Kind::kEntry) continue;
        urls << QUrl(node->record->URL);
        texts << node->record->URL;
    }
    if (urls.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    data->setUrls(urls);
    data->setText(texts.join(QLatin1Char('\n')));
    return data;
}

HistoryTreeModel::Kind HistoryTreeModel::kindAt(const QModelIndex& index) const {
    // An invalid index maps to the root, which reports kGroup.
    return nodeAt(index)->kind;
}

const THistoryRecord* HistoryTreeModel::recordAt(const QModelIndex& index) const {
    return index.isValid() ? nodeAt(index)->record : nullptr;
}

// An entry or detail row gives its one record. A group gives its own members and those of all
// nested groups, walked depth-first from a stack rather than in row order.
std::vector<const THistoryRecord*> HistoryTreeModel::recordsUnder(const QModelIndex& index) const {
    std::vector<const THistoryRecord*> records;
    const Node* node = nodeAt(index);
    if (node->kind != Kind::kGroup) {
        records.push_back(node->record);
        return records;
    }
    std::vector<const Node*> pending{node};
    while (!pending.empty()) {
        const Node* group = pending.back();
        pending.pop_back();
        // Members rather than children, so entries not yet fetched are included.
        records.insert(records.end(), group->members.begin(), group->members.end());
        for (const auto& child : group->children)
            if (child->kind == Kind::kGroup) pending.push_back(child.get());
    }
    return records;
}

// Finds only entries that already have nodes; a record at an unfetched position gives an invalid
// index.
QModelIndex HistoryTreeModel::indexOf(const THistoryRecord* record) const {
    const Node* group = groupOf_.value(record);
    if (!group) return {};
    for (const auto& child : group->children)
        if (child->record == record) return indexOfNode(child.get());
    return {};
}

// Follows the last child group at each level. Groups are in ascending key order, so in date order
// this reaches the newest year, month and day. It stops at entries or at a group with no child
// groups.
QModelIndexList HistoryTreeModel::newestPath() const {
    QModelIndexList path;
    const Node* node = root_.get();
    while (!node->children.empty() && node->children.back()->kind == Kind::kGroup) {
        node = node->children.back().get();
        path << indexOfNode(node);
    }
    return path;
}

// --- Following the history -------------------------------------------------------------

HistoryTreeModel::Node* HistoryTreeModel::childGroup(Node* parent, const QString& key,
                                                     const QString& text, int image,
                                                     bool sortedByKey) {
    // Entry children are skipped. With sortedByKey, the search stops at the first larger key and
    // the new group is inserted there, keeping keys ascending.
    auto it = parent->children.begin();
    for (; it != parent->children.end(); ++it) {
        if ((*it)->kind != Kind::kGroup) continue;
        if ((*it)->key == key) return it->get();
        if (sortedByKey && (*it)->key > key) break;
    }
    const int row = static_cast<int>(it - parent->children.begin());
    // The new group has no members yet, so only its own row is announced.
    beginInsertRows(indexOfNode(parent), row, row);
    auto node = std::make_unique<Node>();
    node->parent = parent;
    node->key = key;
    node->text = text;
    node->image = image;
    Node* created = node.get();
    parent->children.insert(it, std::move(node));
    // Later siblings shift down by one.
    parent->renumberFrom(static_cast<size_t>(row));
    endInsertRows();
    return created;
}

// Gives the group a new record belongs in, creating any missing levels with signalled inserts; it
// returns null in search order.
HistoryTreeModel::Node* HistoryTreeModel::groupFor(const THistoryRecord& record) {
    switch (order_) {
        case Order::kSearch:
            return nullptr;
        case Order::kByServer: {
            const QString host = HistoryGrouping::hostOf(record.URL);
            // The upper-cased host is the key and the lower-cased host the text.
            return childGroup(root_.get(), host.toUpper(), host.toLower(), kServerImage, true);
        }
        case Order::kByFileName: {
            const QString letter = HistoryGrouping::letterOf(record.FileName);
            return childGroup(root_.get(), letter, letter, kLetterImage, true);
        }
        case Order::kByDate:
            break;
    }
    const QDate day = dayOf(record);
    Node* year = childGroup(root_.get(), yearKey(day.year()),
                            HistoryGrouping::yearText(day.year()), kDateGroupImage, true);
    const QString mKey = monthKey(day.month());
    // Checked before childGroup, because childGroup creates the month if it is missing.
    const bool monthExists = std::any_of(year->children.begin(), year->children.end(),
                                         [&](const auto& c) { return c->key == mKey; });
    Node* month = childGroup(year, mKey, HistoryGrouping::monthText(day.month()),
                             kDateGroupImage, true);
    // A month that holds its entries directly (an old one) takes the new one there too.
    if (monthExists && !month->members.empty()) return month;
    // Otherwise the entry is placed as build places it, and a kNone place leaves it directly in
    // the month.
    const HistoryGrouping::DatePlace place = HistoryGrouping::placeByDate(day, day, today_);
    if (place.group == HistoryGrouping::DatePlace::Group::kNone) return month;
    const QString text = place.group == HistoryGrouping::DatePlace::Group::kDay
                             ? HistoryGrouping::dayText(place.day, today_)
                             : HistoryGrouping::weeksAgoText(place.weeksAgo);
    return childGroup(month, placeKey(place), text, kDateGroupImage, true);
}

void HistoryTreeModel::onAdded(const THistoryRecord* record) {
    // Search results and filtered-out records do not take new entries.
    if (order_ == Order::kSearch || !passesFilter(*record)) return;
    Node* group = groupFor(*record);
    if (!group) return;
    group->members.push_back(record);
    // The record becomes the last member of its group.
    groupOf_.insert(record, group);
    // A group already filled shows the new entry at once; another shows it when expanded.
    if (group->fetched && group->children.size() + 1 == group->members.size()) {
        // Every earlier member already has a node, so the new node's row equals its member index.
        const int row = static_cast<int>(group->children.size());
        beginInsertRows(indexOfNode(group), row, row);
        addEntryNode(group, record);
        endInsertRows();
    }
}

void HistoryTreeModel::onChanged(const THistoryRecord* record) {
    const QModelIndex entry = indexOf(record);
    // Records without a node need no notice; their row is built fresh when fetched.
    if (!entry.isValid()) return;
    emit dataChanged(entry, entry);
    // Detail rows show the same record, so they are repainted too.
    const int details = rowCount(entry);
    if (details > 0) emit dataChanged(index(0, 0, entry), index(details - 1, 0, entry));
}

void HistoryTreeModel::onRemoving(const QList<const THistoryRecord*>& records) {
    for (const THistoryRecord* record : records) {
        // take also removes the mapping; records not in the tree are skipped.
        Node* group = groupOf_.take(record);
        if (!group) continue;
        const auto member = std::find(group->members.begin(), group->members.end(), record);
        if (member == group->members.end()) continue;
        const size_t position = static_cast<size_t>(member - group->members.begin());
        // Nodes exist only for the first children.size() members, so a smaller position means a
        // visible row that must be removed with signals.
        if (position < group->children.size()) {
            beginRemoveRows(indexOfNode(group), static_cast<int>(position),
                            static_cast<int>(position));
            group->children.erase(group->children.begin() + static_cast<qsizetype>(position));
            group->renumberFrom(position);
            // The member is erased inside the removal bracket, so rowCount and hasChildren agree
            // when endRemoveRows runs.
            group->members.erase(member);
            endRemoveRows();
        } else {
            // An unfetched member has no row, so dropping it needs no signal.
            group->members.erase(member);
        }
        // Groups left empty go too, up to the root.
        Node* node = group;
        // Climbs while a group has neither children nor members, removing each from its parent,
        // and stops at the root.
        while (node != root_.get() && node->isEmptyGroup()) {
            Node* parent = node->parent;
            const int row = node->row;
            beginRemoveRows(indexOfNode(parent), row, row);
            parent->children.erase(parent->children.begin() + row);
            parent->renumberFrom(static_cast<size_t>(row));
            endRemoveRows();
            node = parent;
        }
    }
}

}  // namespace vantrel
