// The main window's left pane over a real core: the category tree chooses the rows of the
// download list, and the history panel reads its file only while it shows and adds its
// entries again.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include "engine/download_job.h"
#include "gui/category_tree.h"
#include "gui/history_panel.h"
#include "gui/history_tree_model.h"
#include "gui/export_dialog.h"
#include "gui/job_list_model.h"
#include "gui/language_menu.h"
#include "gui/main_actions.h"
#include "gui/message_box.h"
#include "gui/site_manager_dialog.h"
#include "organise/category_editing.h"
#include "organise/category_ids.h"
#include "organise/category_list.h"
#include "organise/download_history.h"
#include "organise/language_catalogue.h"
#include "organise/organiser.h"
#include "support/wait_until.h"
#include "window_fixture.h"

namespace vantrel {
namespace {

using namespace CategoryIDs;
using test::WindowFixture;

// Focus moves only within the active window.
void activate(MainWindow& window) {
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

QStringList listedNames(MainWindow& w) {
    QStringList names;
    const QAbstractItemModel* rows = w.list().model();
    for (int row = 0; row < rows->rowCount(); ++row)
        names << rows->index(row, JobListModel::kFilename).data().toString();
    return names;
}

TEST(MainWindowPanelsTest, TheCategoryTreeChoosesTheRowsOfTheList) {
    // Delete's question is remembered as Yes.
    WindowFixture f("cnfArrayItem1=11\n");
    MainWindow& w = *f.window;
    DownloadManager& manager = f.core.downloads();
    TDClass* done = f.addJob("done.zip", 4, 4);
    done->Completed = true;
    emit manager.jobChanged(done);
    TDClass* open = f.addJob("open.iso", 100, 10);
    CategoryTreeView& tree = w.categoryTree();
    ASSERT_EQ(w.findChild<CategoryTreeView*>("tvCategory"), &tree);

    tree.selectId(kCompleted);
    EXPECT_EQ(listedNames(w), QStringList{"done.zip"});
    // The status bar counts what the category shows.
    EXPECT_EQ(w.statusPanel(1)->text(), manager.statusPanels(1).projects);

    // A download that stops being complete leaves the view at once.
    done->Completed = false;
    emit manager.jobChanged(done);
    EXPECT_EQ(listedNames(w), QStringList{});
    // While the tree has the focus, the Info View tells about its node.
    activate(w);
    tree.setFocus();
    const auto* info = w.findChild<QTreeWidget*>("InfoView");
    ASSERT_TRUE(info);
    const CategoryList& categories = f.core.organiser().categories();
    const auto expected = CategoryEditing::infoRows(categories, *categories.FindByID(kCompleted));
    ASSERT_EQ(info->topLevelItemCount(), expected.size());
    EXPECT_EQ(info->topLevelItem(1)->text(1), expected.at(1).second);

    tree.selectId(kAllProjects);
    EXPECT_EQ(listedNames(w), (QStringList{"open.iso", "done.zip"}));  // the newest on top
    // Delete moves the download into the Trash Can, where it is listed.
    w.selectJob(open);
    w.actions().deleteJobs->trigger();
    ASSERT_TRUE(open->Deleted);
    EXPECT_EQ(listedNames(w), QStringList{"done.zip"});
    tree.selectId(kTrashCan);
    EXPECT_EQ(listedNames(w), QStringList{"open.iso"});
    EXPECT_EQ(CurrentSettings()->ViewCurrentCategory, kTrashCan);
}

TEST(MainWindowPanelsTest, TheHistoryIsReadWhileItShowsAndItsEntriesComeBackWithoutAQuestion) {
    WindowFixture f("ViewHistory=TRUE\n");
    MainWindow& w = *f.window;
    DownloadHistory& history = f.core.organiser().history();
    TDClass* old = f.addJob("report.pdf", 10, 10);
    history.Add(*old);
    ASSERT_TRUE(test::waitUntil([&] { return history.isLoaded(); }, 10000));
    ASSERT_TRUE(test::waitUntil([&] { return w.history().model()->rowCount() > 0; }, 10000));

    w.actions().viewHistory->setChecked(false);
    EXPECT_FALSE(history.isLoaded());
    EXPECT_EQ(w.history().model()->rowCount(), 0);
    w.actions().viewHistory->setChecked(true);
    EXPECT_TRUE(test::waitUntil([&] { return w.history().model()->rowCount() > 0; }, 10000));

    // "Add to projects list" proposes the old target, and asks nothing though the address
    // is in the history: adding it again is what the user chose.
    const QString folder = f.home.path() + "/Older";
    ASSERT_TRUE(QDir().mkpath(folder));
    emit w.history().addToProjectsRequested(old->URL(), "again", folder + "/report.pdf");
    EXPECT_EQ(w.boxes().current(), nullptr);
    ASSERT_EQ(f.core.downloads().jobs().Count(), 2);
    const TDClass* again = w.currentJob();
    ASSERT_NE(again, old);
    EXPECT_EQ(again->FFolder, folder + "/");
    EXPECT_EQ(again->Comment, "again");
}

TEST(MainWindowPanelsTest, TheMenusOpenTheSiteManagerTheExportAndTheLanguages) {
    WindowFixture f;
    MainWindow& w = *f.window;
    MainActions& a = w.actions();
    TDClass* job = f.addJob("tool.tar.gz", 100, 0);
    job->SetURL("https://alice:pw@Mirror.Example.org:8443/pub/tool.tar.gz");
    w.selectJob(job);

    // Add to Site Manager: a new site for the download's scheme and server, without its login.
    ASSERT_TRUE(a.addToSiteManager->isEnabled());
    a.addToSiteManager->trigger();
    ASSERT_TRUE(w.siteManager());
    EXPECT_TRUE(w.siteManager()->isVisible());
    auto* site = w.siteManager()->findChild<QLineEdit*>("edtSite");
    ASSERT_TRUE(site);
    EXPECT_EQ(site->text(), "https://mirror.example.org:8443");
    // The Site Manager entry brings the same window back.
    TdlgSiteManager* open = w.siteManager();
    a.siteManager->trigger();
    EXPECT_EQ(w.siteManager(), open);

    a.exportHistory->trigger();
    EXPECT_TRUE(test::waitUntil([&] { return w.findChild<TdlgExport*>() != nullptr; }, 5000));

    // A language makes the tree's built-in nodes speak it.
    QStringList strings;
    for (int message = 0; message < 368; ++message)
        strings << "-";
    strings << "Papierkorb";
    const QString languages = CurrentSettings()->DataFolder + "languages";
    ASSERT_TRUE(QDir().mkpath(languages));
    test::writeFile(languages + "/vt_de.int",
                    "[Intl File 4.0]\r\nLanguage=Deutsch\r\n[Strings]\r\n" +
                        strings.join("\r\n").toUtf8() + "\r\n");
    LanguageMenu& menu = w.languages();
    menu.rebuild();
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions().first()->text(), "&Deutsch");
    menu.actions().first()->trigger();
    const CategoryTreeModel& tree = *w.categoryTree().categoryModel();
    EXPECT_EQ(tree.indexOfId(kTrashCan).data().toString(), "Papierkorb");
    menu.choose(LanguageCatalogue::kNone.toString());
    EXPECT_EQ(tree.indexOfId(kTrashCan).data().toString(), "Trash Can");
}

}  // namespace
}  // namespace vantrel
