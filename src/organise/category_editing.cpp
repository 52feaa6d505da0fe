/*
 * Carries out the tree's New, Delete and Properties actions on TCategory nodes of a CategoryList
 * without touching any window. makeNew builds a node that the caller still has to append. apply
 * copies the dialog's edited copy into the live node and reports its effects on the default folder
 * and on filtering. infoRows formats a node for the Info View.
 */
#include "organise/category_editing.h"

#include "common/message_table.h"
#include "organise/category.h"
#include "organise/category_ids.h"
#include "organise/category_list.h"
#include "organise/category_rules.h"
#include "platform/user_folders.h"

namespace vantrel::CategoryEditing {

namespace {

// The image of a node the user made.
constexpr int kUserImage = 10;

}  // namespace

std::unique_ptr<TCategory> makeNew(CategoryList& categories, bool filter) {
    auto node = std::make_unique<TCategory>();
    node->CatType = filter ? TCategory::kFilter : TCategory::kCategory;
    node->CatName = Msg(filter ? 320 : 86);
    node->Folder = filter ? QString() : categories.DefaultFolder();
    // With flPathSpecified false, FolderOf returns the default folder even though Folder is
    // filled, until the user picks a path.
    node->flPathSpecified = false;
    node->flCheckExt = false;
    node->IconIndex = kUserImage;
    // NextID writes the new highest ID back at once, so the ID is used up even if the node is
    // never appended.
    node->CatID = categories.NextID();
    return node;
}

QString deleteQuestion(const TCategory& node) {
    return MessageFill(node.isFilter() ? 321 : 87).s(node.CatName).text();
}

bool canDelete(const TCategory* node) {
    // IDs up to kLastBuiltIn belong to built-in nodes, and Other and the Trash Can have negative
    // IDs, so none of them passes.
    return node && node->CatID > CategoryIDs::kLastBuiltIn;
}

bool canEdit(const TCategory* node) {
    return node != nullptr;
}

Outcome apply(CategoryList& categories, TCategory& node, const TCategory& edited,
              int templateCategory) {
    Outcome outcome;
    const QString oldFolder = categories.FolderOf(node);
    const QString oldText = node.Extentions;
    node.CatName = edited.CatName;
    node.flCheckExt = edited.flCheckExt;
    node.Extentions = CategoryRules::normalised(edited.Extentions);
    if (node.isCategory()) {
        node.flPathSpecified = edited.flPathSpecified;
        if (!edited.Folder.isEmpty()) node.Folder = UserFolders::withSlash(edited.Folder);
        // All Projects holds the default folder itself, so its folder is written to item 0 and
        // Other; the template's category only moves the default when its effective folder actually
        // changed.
        if (node.CatID == CategoryIDs::kAllProjects) {
            categories.SetDefaultFolder(node.Folder);
            outcome.defaultFolderChanged = node.Folder != oldFolder;
        } else if (node.CatID == templateCategory && categories.FolderOf(node) != oldFolder) {
            categories.SetDefaultFolder(categories.FolderOf(node));
            outcome.defaultFolderChanged = true;
        }
    }
    outcome.substringsChanged = node.isFilter() && node.Extentions != oldText;
    if (categories.CurrentID() == node.CatID) categories.RefreshFilterSubstrings();
    return outcome;
}

QList<std::pair<QString, QString>> infoRows(const CategoryList& categories,
                                            const TCategory& node) {
    const bool filter = node.isFilter();
    return {
        {Msg(83), node.CatName},
        {Msg(77), filter ? QStringLiteral("-") : categories.FolderOf(node)},
        {Msg(filter ? 91 : 84), node.Extentions},
        {Msg(85), filter ? QStringLiteral("-") : Msg(node.flCheckExt ? 89 : 90)},
    };
}

}  // namespace vantrel::CategoryEditing
