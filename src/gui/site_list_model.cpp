/*
 * Presents the site table to a view as a flat table model. reload takes a snapshot of rows from
 * SiteTable in the current order, and every sort goes through it. Icons are decoded on demand per
 * site id and cached until the next reload. Each column's header has a default caption that
 * setHeaderData can replace.
 */
#include "gui/site_list_model.h"

#include "common/message_table.h"
#include "gui/site_icon.h"
#include "organise/category.h"
#include "organise/category_list.h"

namespace vantrel {

namespace {

// Maps a view column to the table's sort key; the site column and any unknown number both sort by
// site.
SiteTable::Column tableColumn(int column) {
    switch (column) {
        case SiteListModel::kThreads:
            return SiteTable::Column::kThreads;
        case SiteListModel::kUserName:
            return SiteTable::Column::kUserName;
        case SiteListModel::kCategory:
            return SiteTable::Column::kCategory;
        case SiteListModel::kFolder:
            return SiteTable::Column::kFolder;
        case SiteListModel::kDescription:
            return SiteTable::Column::kDescription;
        default:
            return SiteTable::Column::kSite;
    }
}

}  // namespace

SiteListModel::SiteListModel(SiteTable& sites, const CategoryList& categories, QObject* parent)
    : QAbstractTableModel(parent), sites_(sites), categories_(categories) {
    reload();
}

// A full reset, so views drop their indexes. The icon cache is cleared because the rows and their
// logos may have changed.
void SiteListModel::reload() {
    beginResetModel();
    rows_ = sites_.rows(order_, ascending_);
    icons_.clear();
    endResetModel();
}

// A linear search over the snapshot; returns -1 when the id is not among the rows.
int SiteListModel::rowOfId(int id) const {
    for (int row = 0; row < rows_.size(); ++row)
        if (rows_.at(row).id == id) return row;
    return -1;
}

int SiteListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SiteListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QString SiteListModel::categoryName(int id) const {
    const TCategory* category = categories_.FindByID(id);
    // Empty when the id is unknown or names an entry that is not a category.
    return category && category->isCategory() ? category->CatName : QString();
}

QVariant SiteListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const TSiteRecord& site = rows_.at(index.row());
    // Each site's icon is decoded the first time it is asked for and reused from the cache
    // afterwards.
    if (role == Qt::DecorationRole && index.column() == kSite) {
        auto it = icons_.find(site.id);
        if (it == icons_.end()) it = icons_.insert(site.id, SiteIcon::icon(site.logo));
        return *it;
    }
    if (role == Qt::TextAlignmentRole && index.column() == kThreads)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // Display and tooltip show the same text; any other role gives nothing.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (index.column()) {
        case kSite:
            return site.site();
        case kThreads:
            return site.limited() ? QString::number(site.threads) : Msg(345);
        case kUserName:
            return site.username;
        case kCategory:
            // Category and folder show only for the save type that uses them, so a stored value of
            // the other kind stays hidden.
            return site.savetype == TSiteRecord::kCategorySettings ? categoryName(site.categoryid)
                                                                  : QString();
        case kFolder:
            return site.savetype == TSiteRecord::kOwnFolder ? site.folder : QString();
        case kDescription:
            return site.description;
    }
    return {};
}

QVariant SiteListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // A title set through setHeaderData takes precedence over the defaults below.
    if (const auto title = titles_.constFind(section); title != titles_.cend()) return *title;
    switch (section) {
        case kSite:
            return QStringLiteral("Site");
        case kThreads:
            return QStringLiteral("Threads");
        case kUserName:
            return QStringLiteral("User name");
        case kCategory:
            return Msg(76);
        case kFolder:
            return QStringLiteral("Folder");
        case kDescription:
            return QStringLiteral("Description");
    }
    return {};
}

bool SiteListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                  int role) {
    // Sections out of range and roles other than edit or display are refused.
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount ||
        (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    titles_.insert(section, value.toString());
    emit headerDataChanged(orientation, section, section);
    return true;
}

// Sorting fetches the rows again from the table in the new order instead of reordering the
// snapshot.
void SiteListModel::sort(int column, Qt::SortOrder order) {
    order_ = tableColumn(column);
    ascending_ = order == Qt::AscendingOrder;
    reload();
}

}  // namespace vantrel
