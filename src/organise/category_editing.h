#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <utility>

namespace vantrel {

class CategoryList;
class TCategory;

// What the tree's New, Delete and Properties do to the categories, apart from any window.
namespace CategoryEditing {

// A new node, not in the list yet: a category ("New category name", the default folder) or
// a filter ("New filter name"), with the next free ID.
std::unique_ptr<TCategory> makeNew(CategoryList& categories, bool filter);

// The question before a node is deleted (message 87 for a category, 321 for a filter).
QString deleteQuestion(const TCategory& node);
// Whether the node may be deleted, edited, or have a node made beside it.
bool canDelete(const TCategory* node);
bool canEdit(const TCategory* node);

// What taking the properties dialog's result changed beyond the node itself.
struct Outcome {
    bool defaultFolderChanged = false;  // the default download folder follows the node
    bool substringsChanged = false;     // the download list must be filtered again
};
// Takes `edited` (the dialog's copy) into `node`; a category whose folder is the default one
// (All Projects, or the template's category) moves the default folder with it.
Outcome apply(CategoryList& categories, TCategory& node, const TCategory& edited,
              int templateCategory);

// The four rows of the Info View for a node: name, folder, extensions or substrings, and
// whether new downloads are filed by extension ("-" for a filter).
QList<std::pair<QString, QString>> infoRows(const CategoryList& categories,
                                            const TCategory& node);

}  // namespace CategoryEditing

}  // namespace vantrel
