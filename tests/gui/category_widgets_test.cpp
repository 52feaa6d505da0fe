/*
 * Checks the category tree view, the category filter proxy and the category dialog against the
 * organiser's category list, loaded from a first-start file and extended with one filter node of
 * ID 30. The tree and the proxy both read the list's current ID, which selecting a node in the
 * tree sets. The dialog tests check which controls each kind of node shows or enables, and what
 * result() hands back. The last test edits All Projects through the tree and checks that the new
 * default folder reaches both a signal and the list.
 */
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include "engine/download_job.h"
#include "gui/category_dialog.h"
#include "gui/category_filter_proxy.h"
#include "gui/category_tree.h"
#include "gui_fixture.h"
#include "organise/category.h"
#include "organise/category_ids.h"
#include "organise/category_list.h"
#include "support/screenshots.h"

namespace vantrel {
namespace {

using namespace CategoryIDs;

class CategoryWidgetsTest : public test::GuiTest {
protected:
    CategoryWidgetsTest() {
        CategoryList& list = organiser->categories();
        list.Load(dataFolder() + "Category.dat");  // a first start: the preinstalled three
        // A filter node with ID 30, whose extension text "ISO, DEBIAN" becomes the substrings
        // "ISO" and "DEBIAN" once it is current.
        auto filter = std::make_unique<TCategory>();
        filter->CatType = TCategory::kFilter;
        filter->CatID = 30;
        filter->IconIndex = 10;
        filter->CatName = "Linux images";
        filter->Extentions = "ISO, DEBIAN";
        list.append(std::move(filter));
    }
    CategoryList& categories() { return organiser->categories(); }
};

TEST_F(CategoryWidgetsTest, TheTreeShowsTheNodesAndFollowsTheSelection) {
    QWidget frame;
    auto* layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tree = new CategoryTreeView(categories(), &frame);
    layout->addWidget(tree);
    frame.resize(260, 420);
    CategoryTreeModel& model = *tree->categoryModel();

    // All Projects with the categories and Other; Filters; the Trash Can.
    ASSERT_EQ(model.rowCount(), 3);
    QStringList underAll;
    for (int row = 0; row < model.rowCount(model.index(0, 0)); ++row)
        underAll << model.index(row, 0, model.index(0, 0)).data().toString();
    EXPECT_EQ(underAll, (QStringList{"Compressed", "Programs", "Multimedia", "Other"}));
    EXPECT_EQ(model.rowCount(model.filtersRoot()), 5);
    EXPECT_EQ(model.index(2, 0).data().toString(), "Trash Can");
    EXPECT_TRUE(tree->isExpanded(model.index(0, 0)));

    // Records every ID the tree emits, in order, so the test can check that each selection emits
    // exactly one change.
    QList<int> changes;
    QObject::connect(tree, &CategoryTreeView::currentCategoryChanged,
                     [&](int id) { changes << id; });
    // Selecting ID 30 sets the list's current ID and its filter substrings, and stores the ID in
    // the view settings.
    tree->selectId(30);
    EXPECT_EQ(categories().CurrentID(), 30);
    EXPECT_EQ(categories().FilterSubstrings(), (QStringList{"ISO", "DEBIAN"}));
    EXPECT_EQ(CurrentSettings()->ViewCurrentCategory, 30);
    // The Filters root hands the selection to its first filter.
    tree->setCurrentIndex(model.filtersRoot());
    EXPECT_EQ(categories().CurrentID(), kDownloading);
    // Both selections emitted their IDs in order, the second one being the filter that the Filters
    // root handed on to.
    EXPECT_EQ(changes, (QList<int>{30, kDownloading}));

    tree->selectId(kMultimedia);
    test::saveScreenshot(&frame, "category-tree");
}

TEST_F(CategoryWidgetsTest, TheDownloadListShowsTheCurrentNodesJobs) {
    std::vector<std::unique_ptr<TDClass>> jobs;
    for (const auto& [name, category, deleted] :
         {std::tuple("a.iso", kPrograms, false), std::tuple("b.mp4", kMultimedia, false),
          std::tuple("c.zip", kCompressed, true)}) {
        auto job = std::make_unique<TDClass>();
        job->FName = name;
        // A fixed folder: the random temporary one could itself hold "iso".
        job->FFolder = "/srv/files/";
        job->Category = category;
        job->Deleted = deleted;
        jobs.push_back(std::move(job));
    }
    // The source model supplies only the row count; the proxy takes each row's job through the
    // lambda, by index into the jobs vector.
    QStandardItemModel source(static_cast<int>(jobs.size()), 1);
    CategoryFilterProxy proxy(categories(),
                              [&](int row) { return jobs.at(static_cast<size_t>(row)).get(); });
    proxy.setSourceModel(&source);
    // With the list's current category as loaded, only the two jobs that are not deleted pass the
    // filter.
    EXPECT_EQ(proxy.rowCount(), 2);
    // After each change of current ID, the proxy is refiltered before it is counted.
    categories().SetCurrentID(kTrashCan);
    proxy.refilter();
    EXPECT_EQ(proxy.rowCount(), 1);
    // Only a.iso passes: its name holds "ISO", and the fixed folder keeps the folder from matching
    // too.
    categories().SetCurrentID(30);  // "ISO" in a name
    proxy.refilter();
    EXPECT_EQ(proxy.rowCount(), 1);
}

TEST_F(CategoryWidgetsTest, TheDialogEditsACategory) {
    TCategory node = *categories().FindByID(kCompressed);
    TdlgCategory dialog(node, categories().DefaultFolder());
    auto* folderBox = dialog.findChild<QGroupBox*>("cbDirectory");
    auto* extensionsBox = dialog.findChild<QGroupBox*>("cbExtensions");
    auto* name = dialog.findChild<QLineEdit*>("edtName");
    ASSERT_TRUE(folderBox && extensionsBox && name);
    // Compressed uses the default folder, so the folder box starts unchecked and the folder field
    // shows the default.
    EXPECT_FALSE(folderBox->isChecked());  // the default folder
    EXPECT_EQ(dialog.findChild<QLineEdit*>("edtFolder")->text(), categories().DefaultFolder());
    EXPECT_TRUE(extensionsBox->isChecked());
    test::saveScreenshot(&dialog, "category-dialog");

    folderBox->setChecked(true);
    dialog.findChild<QLineEdit*>("edtFolder")->setText("/srv/archives");
    dialog.findChild<QLineEdit*>("edtExtensions")->setText("zip, 7z,,");
    const TCategory result = dialog.result();
    // result() adds the trailing slash to the folder, but hands the extension text back unchanged,
    // empty items included.
    EXPECT_EQ(result.Folder, "/srv/archives/");
    EXPECT_TRUE(result.flPathSpecified);
    EXPECT_EQ(result.Extentions, "zip, 7z,,");  // normalised when taken
}

TEST_F(CategoryWidgetsTest, TheDialogShowsWhatEachKindOfNodeAllows) {
    TdlgCategory filter(*categories().FindByID(30), categories().DefaultFolder());
    EXPECT_EQ(filter.windowTitle(), "Filter properties");
    EXPECT_TRUE(filter.findChild<QGroupBox*>("cbDirectory")->isHidden());
    EXPECT_EQ(filter.findChild<QLabel*>("lblHeader")->text(), "Filter");
    test::saveScreenshot(&filter, "filter-dialog");

    // All Projects allows neither extensions nor a new name, and its folder box sets the default
    // folder for the categories.
    TdlgCategory all(*categories().FindByID(kAllProjects), categories().DefaultFolder());
    EXPECT_FALSE(all.findChild<QGroupBox*>("cbExtensions")->isEnabled());
    EXPECT_FALSE(all.findChild<QLineEdit*>("edtName")->isEnabled());
    EXPECT_EQ(all.findChild<QGroupBox*>("cbDirectory")->title(),
              "Default download directory for categories");

    // Other's folder box is disabled.
    TdlgCategory other(categories().Other(), categories().DefaultFolder());
    EXPECT_FALSE(other.findChild<QGroupBox*>("cbDirectory")->isEnabled());
}

TEST_F(CategoryWidgetsTest, ChangingTheDefaultFolderMovesItForTheTemplate) {
    CategoryTreeView tree(categories());
    QString moved;
    QObject::connect(&tree, &CategoryTreeView::defaultFolderChanged,
                     [&](const QString& folder) { moved = folder; });
    tree.selectId(kAllProjects);
    // Opens the dialog as a child of the tree, which is how the test finds and accepts it.
    tree.editNode();
    auto* dialog = tree.findChild<TdlgCategory*>();
    ASSERT_TRUE(dialog);
    dialog->findChild<QLineEdit*>("edtFolder")->setText("/srv/new");
    dialog->accept();
    // Accepting emits defaultFolderChanged with a trailing slash added, and the list's default
    // folder changes to the same value.
    EXPECT_EQ(moved, "/srv/new/");
    EXPECT_EQ(categories().DefaultFolder(), "/srv/new/");
}

}  // namespace
}  // namespace vantrel
