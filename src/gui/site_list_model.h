#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QList>

#include "organise/site_record.h"
#include "organise/site_table.h"

namespace vantrel {

class CategoryList;

// The sites as the site manager lists them: "Site" (with the site's icon), "Threads",
// "User name", "Category", "Folder", "Description". Sorting asks the table for its order.
class SiteListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { kSite, kThreads, kUserName, kCategory, kFolder, kDescription, kColumnCount };

    SiteListModel(SiteTable& sites, const CategoryList& categories, QObject* parent = nullptr);

    // Reads the table again.
    void reload();
    const TSiteRecord& siteAt(int row) const { return rows_.at(row); }
    int rowOfId(int id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // A language file names the columns.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order) override;

private:
    QString categoryName(int id) const;

    SiteTable& sites_;
    const CategoryList& categories_;
    QList<TSiteRecord> rows_;
    mutable QHash<int, QIcon> icons_;
    QHash<int, QString> titles_;
    SiteTable::Column order_ = SiteTable::Column::kSite;
    bool ascending_ = true;
};

}  // namespace vantrel
