/*
 * Lets a top-level download row through only when jobOf_ returns a job for it and the category
 * list shows that job; child rows always pass, and refilter makes the proxy ask every row again.
 */
#include "gui/category_filter_proxy.h"

#include "organise/category_list.h"

namespace vantrel {

CategoryFilterProxy::CategoryFilterProxy(const CategoryList& categories, JobOf jobOf,
                                         QObject* parent)
    : QSortFilterProxyModel(parent), categories_(categories), jobOf_(std::move(jobOf)) {}

void CategoryFilterProxy::refilter() {
    invalidateFilter();
}

bool CategoryFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (sourceParent.isValid()) return true;
    const TDClass* job = jobOf_(sourceRow);
    return job && categories_.ShowsJob(*job);
}

}  // namespace vantrel
