#pragma once

#include <QStandardItemModel>
#include <QTreeView>
#include <functional>

class QAction;
class QMenu;

namespace vantrel {

class CategoryList;
class TCategory;

// The category tree as items: "All Projects" with the categories and "Other" under it,
// "Filters" with the filters, and the "Trash Can". Each item carries its node's ID.
class CategoryTreeModel : public QStandardItemModel {
    Q_OBJECT

public:
    static constexpr int kIdRole = Qt::UserRole + 1;
    // The "Filters" root has no node.
    static constexpr int kNoNode = -1000;

    explicit CategoryTreeModel(CategoryList& categories, QObject* parent = nullptr);

    // Builds the items again from the list (after a change, a language change, "Refresh").
    void rebuild();
    QModelIndex indexOfId(int id) const;
    int idAt(const QModelIndex& index) const;
    TCategory* nodeAt(const QModelIndex& index) const;
    QModelIndex filtersRoot() const;

private:
    CategoryList& categories_;
};

// The category tree panel (tvCategory): selecting a node makes it the current category, whose
// downloads the list shows; its pop-up menu makes, deletes and edits categories and filters.
// The nodes never collapse.
class CategoryTreeView : public QTreeView {
    Q_OBJECT

public:
    explicit CategoryTreeView(CategoryList& categories, QWidget* parent = nullptr);

    CategoryTreeModel* categoryModel() const { return model_; }
    // Builds the tree and selects the current node.
    void refresh();
    void selectId(int id);

    // The commands of the pop-up menu.
    void newNode();
    void deleteNode();
    void editNode();

signals:
    // The current node changed: the download list shows another set of downloads.
    void currentCategoryChanged(int id);
    // A filter's substrings changed: the download list is filtered again.
    void filterChanged();
    // The default download folder changed (it follows All Projects and the template's
    // category).
    void defaultFolderChanged(const QString& folder);
    // A node's values changed: the Info View shows them again.
    void nodeEdited(int id);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void onCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void save();
    void updateActions();

    CategoryList& categories_;
    CategoryTreeModel* model_;
    QMenu* menu_;
    QAction* new_;
    QAction* delete_;
    QAction* properties_;
    QAction* refresh_;
    bool rebuilding_ = false;
};

}  // namespace vantrel
