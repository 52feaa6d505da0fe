#pragma once

#include <QSortFilterProxyModel>
#include <functional>

namespace vantrel {

class CategoryList;
class TDClass;

// The download list as the current category shows it: a filter over the list's model that
// keeps the rows whose job belongs to the current node of the category tree. `jobOf` tells
// the job of a source row.
class CategoryFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT

public:
    using JobOf = std::function<const TDClass*(int sourceRow)>;

    CategoryFilterProxy(const CategoryList& categories, JobOf jobOf, QObject* parent = nullptr);

    // The current node or its substrings changed: filter again.
    void refilter();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    const CategoryList& categories_;
    JobOf jobOf_;
};

}  // namespace vantrel
