/*
 * Builds the category tree's items from a CategoryList and runs the panel that shows them.
 * CategoryTreeModel::rebuild lays out three roots and tags each item with its node's ID, and the
 * view moves between items and list entries only by that ID. Selecting a row sets the list's
 * current ID, stores it in the settings and emits currentCategoryChanged. New, Delete and
 * Properties open dialogs without blocking; when the user accepts, the handler changes the list,
 * saves it, rebuilds or updates the tree and selects a node. The rebuilding_ flag keeps selection
 * changes made during a rebuild from reaching the list.
 */
#include "gui/category_tree.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>

#include "common/message_table.h"
#include "common/settings_record.h"
#include "gui/category_dialog.h"
#include "gui/theme_icons.h"
#include "organise/category.h"
#include "organise/category_editing.h"
#include "organise/category_ids.h"
#include "organise/category_list.h"
#include "shell/identity.h"

namespace vantrel {

namespace {

// Each leaf is keyed by its node's ID under kIdRole, which is what indexOfId searches for and what
// idAt reads back.
QStandardItem* itemFor(const TCategory& node) {
    auto* item = new QStandardItem(ThemeIcons::category(node.IconIndex), node.CatName);
    item->setData(node.CatID, CategoryTreeModel::kIdRole);
    item->setEditable(false);
    return item;
}

}  // namespace

CategoryTreeModel::CategoryTreeModel(CategoryList& categories, QObject* parent)
    : QStandardItemModel(parent), categories_(categories) {
    rebuild();
}

void CategoryTreeModel::rebuild() {
    clear();
    // Entry 0 of the list becomes the All Projects root, so rebuild expects the list to hold at
    // least one entry.
    QStandardItem* all = itemFor(*categories_.at(0));
    // The Filters root has no node: kNoNode makes nodeAt return null for it.
    auto* filters = new QStandardItem(ThemeIcons::category(1), Msg(156));
    filters->setData(kNoNode, kIdRole);
    filters->setEditable(false);
    // Entries from index 1 on are split by isCategory, keeping list order: categories go under All
    // Projects, all others under Filters.
    for (int i = 1; i < categories_.count(); ++i) {
        const TCategory& node = *categories_.at(i);
        (node.isCategory() ? all : filters)->appendRow(itemFor(node));
    }
    // Other is appended after every listed category, so it is always the last child of All
    // Projects.
    all->appendRow(itemFor(categories_.Other()));
    // The roots' order is fixed (All Projects row 0, Filters row 1, Trash Can row 2), and
    // filtersRoot relies on it.
    appendRow(all);
    appendRow(filters);
    appendRow(itemFor(categories_.TrashCan()));
}

QModelIndex CategoryTreeModel::indexOfId(int id) const {
    // A recursive search from the first root covers the whole tree and stops at the first hit;
    // value(0) gives an invalid index when no item has the ID, for instance after a deletion.
    const QModelIndexList found =
        match(index(0, 0), kIdRole, id, 1, Qt::MatchExactly | Qt::MatchRecursive);
    return found.value(0);
}

int CategoryTreeModel::idAt(const QModelIndex& index) const {
    // An invalid index, such as no selection, reads as kNoNode, just like the Filters root.
    return index.isValid() ? index.data(kIdRole).toInt() : kNoNode;
}

TCategory* CategoryTreeModel::nodeAt(const QModelIndex& index) const {
    const int id = idAt(index);
    // This is null both for the Filters root and for an invalid index, and callers treat it as "no
    // node to act on".
    return id == kNoNode ? nullptr : categories_.FindByID(id);
}

QModelIndex CategoryTreeModel::filtersRoot() const {
    // The Filters root is the second top-level row because rebuild appends it second.
    return index(1, 0);
}

CategoryTreeView::CategoryTreeView(CategoryList& categories, QWidget* parent)
    : QTreeView(parent),
      categories_(categories),
      model_(new CategoryTreeModel(categories, this)),
      menu_(new QMenu(this)),
      new_(menu_->addAction(ThemeIcons::named({"list-add", "document-new"}), QStringLiteral("&New..."))),
      delete_(menu_->addAction(ThemeIcons::named({"edit-delete", "list-remove"}, QStyle::SP_TrashIcon),
                               QStringLiteral("&Delete"))),
      properties_(menu_->addAction(ThemeIcons::named({"document-properties"}),
                                   QStringLiteral("&Properties..."))),
      refresh_(nullptr) {
    setObjectName(QStringLiteral("tvCategory"));
    menu_->setObjectName(QStringLiteral("pmCategory"));
    new_->setObjectName(QStringLiteral("pmiNewCategory"));
    delete_->setObjectName(QStringLiteral("pmiDeleteCategory"));
    properties_->setObjectName(QStringLiteral("pmiCategoryProperties"));
    menu_->addSeparator();
    refresh_ = menu_->addAction(ThemeIcons::named({"view-refresh"}, QStyle::SP_BrowserReload),
                                QStringLiteral("&Refresh"));
    refresh_->setObjectName(QStringLiteral("pmiRefreshCategories"));
    // Delete and Alt+Return are added to the view with WidgetShortcut, so they act only while the
    // tree has focus, and they share the menu's enabled state.
    delete_->setShortcut(QKeySequence::Delete);
    delete_->setShortcutContext(Qt::WidgetShortcut);
    addAction(delete_);
    properties_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
    properties_->setShortcutContext(Qt::WidgetShortcut);
    addAction(properties_);

    setModel(model_);
    header()->hide();
    // Items cannot collapse, and refresh calls expandAll after each rebuild, so every node stays
    // visible and no root decoration is needed.
    setItemsExpandable(false);
    setRootIsDecorated(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setIndentation(fontMetrics().averageCharWidth() * 2);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);

    // selectionModel() exists only after setModel, and this connection must be made before
    // refresh() so that the first selection is handled.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CategoryTreeView::onCurrentChanged);
    connect(new_, &QAction::triggered, this, &CategoryTreeView::newNode);
    connect(delete_, &QAction::triggered, this, &CategoryTreeView::deleteNode);
    connect(properties_, &QAction::triggered, this, &CategoryTreeView::editNode);
    connect(refresh_, &QAction::triggered, this, &CategoryTreeView::refresh);
    refresh();
}

void CategoryTreeView::refresh() {
    // While clear() and the rebuild run, the current index passes through invalid values; without
    // the flag, onCurrentChanged would read them as All Projects and write that into the list and
    // the settings.
    rebuilding_ = true;
    // Names are retranslated before the rebuild, so the new items carry the current language.
    categories_.Retranslate();
    model_->rebuild();
    expandAll();
    rebuilding_ = false;
    // The current node is selected again only after the flag is cleared, so this selection is
    // handled.
    selectId(categories_.CurrentID());
}

void CategoryTreeView::selectId(int id) {
    QModelIndex index = model_->indexOfId(id);
    // An ID that is no longer in the tree, such as that of a deleted node, falls back to All
    // Projects.
    if (!index.isValid()) index = model_->indexOfId(CategoryIDs::kAllProjects);
    // Setting the index the view already has emits no currentChanged, so the handler is called
    // directly to refresh the actions and the current ID after a rebuild.
    if (index == currentIndex())
        onCurrentChanged(index, index);
    else
        setCurrentIndex(index);
}

void CategoryTreeView::onCurrentChanged(const QModelIndex& current, const QModelIndex&) {
    if (rebuilding_) return;
    // The Filters root has no node of its own: its first filter stands for it.
    if (current.isValid() && model_->idAt(current) == CategoryTreeModel::kNoNode &&
        model_->rowCount(current) > 0) {
        // This re-enters onCurrentChanged with the first filter; the return skips handling the
        // Filters root itself. An empty Filters root falls through and makes All Projects current.
        setCurrentIndex(model_->index(0, 0, current));
        return;
    }
    const TCategory* node = model_->nodeAt(current);
    // With no node (an empty Filters root or no selection), All Projects becomes current while the
    // tree's selection stays where it is.
    const int id = node ? node->CatID : CategoryIDs::kAllProjects;
    // The change is measured before SetCurrentID overwrites the old value.
    const bool changed = id != categories_.CurrentID();
    categories_.SetCurrentID(id);
    // The settings are copied, changed and published only when the stored category differs, so
    // selecting the same node again publishes nothing.
    if (CurrentSettings()->ViewCurrentCategory != id) {
        TDataRec settings = *CurrentSettings();
        settings.ViewCurrentCategory = id;
        PublishSettings(settings);
    }
    updateActions();
    // Reselecting the same node, as refresh does, emits nothing, so the download list is not
    // filtered again needlessly.
    if (changed) emit currentCategoryChanged(id);
}

void CategoryTreeView::updateActions() {
    const TCategory* node = model_->nodeAt(currentIndex());
    delete_->setEnabled(CategoryEditing::canDelete(node));
    properties_->setEnabled(CategoryEditing::canEdit(node));
    // New is unavailable while the Trash Can is current.
    new_->setEnabled(categories_.CurrentID() != CategoryIDs::kTrashCan);
}

void CategoryTreeView::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex under = indexAt(event->pos());
    // A right-click on a row makes it current first, so the commands act on that row; on empty
    // space the current row stays.
    if (under.isValid()) setCurrentIndex(under);
    // The enabled states are brought up to date just before the menu shows them.
    updateActions();
    menu_->popup(event->globalPos());
}

void CategoryTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeView::mouseDoubleClickEvent(event);
    // The base class runs first so that the clicked row is current; only rows with a node open
    // Properties, never the Filters root.
    if (model_->nodeAt(currentIndex())) editNode();
}

void CategoryTreeView::save() {
    QString error;
    // A failed save only warns; the change stays in the list held in memory.
    if (!categories_.Save(&error))
        QMessageBox::warning(this, Identity::productName(), error);
}

void CategoryTreeView::newNode() {
    // Beside the selected node, or under it when it is a root; a category under All
    // Projects, a filter elsewhere.
    const QModelIndex selected = currentIndex();
    // Example: with "Music" under All Projects selected, the parent is All Projects and a category
    // is made; with the Filters root selected it has no parent, stands for itself and gives a
    // filter.
    const QModelIndex parent = selected.parent().isValid() ? selected.parent() : selected;
    const bool filter = model_->idAt(parent) != CategoryIDs::kAllProjects;
    // The shared_ptr is captured by the accept handler, which keeps the draft alive after newNode
    // returns, for as long as that connection exists.
    auto node = std::shared_ptr<TCategory>(CategoryEditing::makeNew(categories_, filter));
    auto* dialog = new TdlgCategory(*node, categories_.DefaultFolder(), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog, node] {
        // The ID and kind are read before append takes ownership of the new node.
        auto added = std::make_unique<TCategory>(*node);
        CategoryEditing::apply(categories_, *added, dialog->result(), CurrentSettings()->DefCategory);
        const int id = added->CatID;
        const bool isFilter = added->isFilter();
        categories_.append(std::move(added));
        save();
        // The tree is rebuilt before selectId, so the new node's item exists when it is looked up.
        refresh();
        selectId(id);
        // Only a new filter changes what the download list filters by.
        if (isFilter) emit filterChanged();
    });
    dialog->open();
}

void CategoryTreeView::deleteNode() {
    TCategory* node = model_->nodeAt(currentIndex());
    if (!CategoryEditing::canDelete(node)) return;
    const int id = node->CatID;
    // The parent is captured as an index now, and its ID is read in the handler before remove and
    // refresh clear the items.
    const QModelIndex parent = currentIndex().parent();
    auto* box = new QMessageBox(QMessageBox::Question, Identity::productName(),
                                CategoryEditing::deleteQuestion(*node),
                                QMessageBox::Yes | QMessageBox::No, window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->button(QMessageBox::Yes)->setText(Msg(89));
    box->button(QMessageBox::No)->setText(Msg(90));
    // finished fires however the box closes; only Yes deletes, while No, Escape and the close
    // button leave the node alone.
    connect(box, &QMessageBox::finished, this, [this, box, id, parent](int) {
        if (box->clickedButton() != box->button(QMessageBox::Yes)) return;
        const int parentId = model_->idAt(parent);
        categories_.remove(id);
        save();
        refresh();
        // Deleting a category selects All Projects; deleting a filter, whose parent is the
        // node-less Filters root, also selects All Projects.
        selectId(parentId == CategoryTreeModel::kNoNode ? CategoryIDs::kAllProjects : parentId);
    });
    box->open();
}

void CategoryTreeView::editNode() {
    TCategory* node = model_->nodeAt(currentIndex());
    if (!node) return;
    // Only the ID is captured; on accept the node is looked up again, and the handler returns
    // quietly if it is gone.
    const int id = node->CatID;
    auto* dialog = new TdlgCategory(*node, categories_.DefaultFolder(), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog, id] {
        TCategory* target = categories_.FindByID(id);
        if (!target) return;
        const CategoryEditing::Outcome outcome = CategoryEditing::apply(
            categories_, *target, dialog->result(), CurrentSettings()->DefCategory);
        save();
        // Only the item's text is updated and the tree is not rebuilt, so the selection and the
        // expanded state stay as they are.
        if (QStandardItem* item = model_->itemFromIndex(model_->indexOfId(id)))
            item->setText(target->CatName);
        if (outcome.defaultFolderChanged) emit defaultFolderChanged(categories_.DefaultFolder());
        if (outcome.substringsChanged) emit filterChanged();
        emit nodeEdited(id);
    });
    dialog->open();
}

}  // namespace vantrel
