#pragma once

#include <QAbstractItemModel>
#include <QDate>
#include <QHash>
#include <QStringMatcher>
#include <memory>
#include <vector>

#include "organise/history_grouping.h"
#include "organise/history_record.h"

namespace vantrel {

class DownloadHistory;

// The history as a tree: by date (years, months, then this week's days and the weeks before),
// by server or by the first letter of the name, or the flat list of a search. Groups are
// filled when they are expanded, so a history of a hundred thousand entries builds only its
// groups. Entries can show detail rows (date, address, comment, path). The model follows the
// history: new entries go into their group, changed ones are redrawn, removed ones leave,
// and so do the groups they leave empty.
class HistoryTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    using Order = HistoryGrouping::Order;
    enum class Kind { kGroup, kEntry, kDetail };
    enum Detail { kDateRow, kAddressRow, kCommentRow, kPathRow };

    explicit HistoryTreeModel(DownloadHistory& history, QObject* parent = nullptr);
    ~HistoryTreeModel() override;

    Order order() const { return order_; }
    // Groups the entries anew (a search result becomes a plain order again).
    void setOrder(Order order);
    bool details() const { return details_; }
    void setDetails(bool on);
    // Keeps only the entries whose address, comment or path contain `text`; empty shows all.
    void setFilter(const QString& text);
    const QString& filter() const { return filter_; }
    // A flat list of `hits` (the order becomes kSearch until another is chosen).
    void showSearch(std::vector<const THistoryRecord*> hits);
    // The day the date groups are seen from (today; tests set their own).
    void setToday(const QDate& today);
    // Builds the tree again from the history's entries.
    void rebuild();

    Kind kindAt(const QModelIndex& index) const;
    // The entry of an entry row, or of the entry a detail row belongs to.
    const THistoryRecord* recordAt(const QModelIndex& index) const;
    // Every entry under a group (or the entry itself).
    std::vector<const THistoryRecord*> recordsUnder(const QModelIndex& index) const;
    QModelIndex indexOf(const THistoryRecord* record) const;
    // The newest year, month and group, to be expanded when the tree is shown.
    QModelIndexList newestPath() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

private:
    struct Node;

    void build();
    void buildByDate(const std::vector<const THistoryRecord*>& sorted);
    void buildByKey(const std::vector<const THistoryRecord*>& sorted,
                    const std::vector<QString>& keys);
    std::vector<const THistoryRecord*> visibleRecords() const;
    bool passesFilter(const THistoryRecord& record) const;
    Node* newGroup(Node* parent, const QString& key, const QString& text, int image);
    void addEntryNode(Node* group, const THistoryRecord* record);
    QModelIndex indexOfNode(const Node* node) const;
    Node* nodeAt(const QModelIndex& index) const;
    // The group an entry goes into, created (and shown) when missing.
    Node* groupFor(const THistoryRecord& record);
    Node* childGroup(Node* parent, const QString& key, const QString& text, int image,
                     bool sortedByKey);

    void onAdded(const THistoryRecord* record);
    void onChanged(const THistoryRecord* record);
    void onRemoving(const QList<const THistoryRecord*>& records);

    DownloadHistory& history_;
    Order order_ = Order::kByDate;
    bool details_ = false;
    QString filter_;
    QStringMatcher filterMatcher_;
    QDate today_;
    std::vector<const THistoryRecord*> searchHits_;
    std::unique_ptr<Node> root_;
    // The group each shown entry belongs to.
    QHash<const THistoryRecord*, Node*> groupOf_;
};

}  // namespace vantrel
