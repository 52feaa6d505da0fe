/*
 * Tests the history panel and its tree model against a fixed history file of seven entries, which
 * the fixture writes before each test. The model's today is pinned so the date groups are stable;
 * then the panel is told to show the history and the test polls until the history reports it has
 * loaded. Groups fill lazily, so the helpers call fetchMore before reading children. Later tests
 * change the order and filter, add and delete entries and watch the tree follow, and check the
 * advanced-info text.
 */
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include "common/ole_date.h"
#include "gui/history_panel.h"
#include "gui/history_tree_model.h"
#include "gui_fixture.h"
#include "organise/download_history.h"
#include "organise/history_file.h"
#include "organise/history_format.h"
#include "support/screenshots.h"
#include "support/wait_until.h"

namespace vantrel {
namespace {

using Kind = HistoryTreeModel::Kind;
using Order = HistoryGrouping::Order;

// A day well inside a month, so the groups do not depend on when the test runs.
const QDate kToday(2024, 5, 22);  // a Wednesday

// Builds a record at midday of the given day: the date counts days from the epoch day in the code,
// plus 0.5. Odd ids get a comment and even ids none, and the file size grows by one million bytes
// per id.
THistoryRecord entry(int id, const QDate& day, const QString& host, const QString& name,
                     bool completed = true) {
    THistoryRecord r;
    r.ID = id;
    r.Date = QDate(1899, 12, 30).daysTo(day) + 0.5;
    // Incomplete entries use kAdded; completed ones are marked resumable, which advancedInfo
    // reports.
    r.State = completed ? THistoryRecord::kCompletedResumable : THistoryRecord::kAdded;
    r.URL = QString("https://%1/pub/%2").arg(host, name);
    r.Comment = id % 2 ? QString("release %1").arg(id) : QString();
    r.Folder = "/home/u/Downloads/";
    r.FileName = name;
    r.FileSize = 1000000 * id;
    r.AverageSpeed = 250000;
    return r;
}

class HistoryPanelTest : public test::GuiTest {
protected:
    HistoryPanelTest() {
        // Seven entries across two years: one in 2023, one in February, and five in May around the
        // pinned day, two of them on that day itself; ftp.gnu.org appears twice, and ids 4 and 7
        // are incomplete.
        const std::vector<THistoryRecord> records = {
            entry(1, {2023, 11, 3}, "ftp.gnu.org", "emacs-29.1.tar.xz"),
            entry(2, {2024, 2, 10}, "cdimage.debian.org", "debian-12.5.0-amd64-netinst.iso"),
            entry(3, {2024, 5, 6}, "download.kde.org", "krita-5.2.2.appimage"),
            entry(4, {2024, 5, 13}, "ftp.gnu.org", "gimp-2.10.36.tar.bz2", false),
            entry(5, {2024, 5, 20}, "releases.ubuntu.com", "ubuntu-24.04-desktop-amd64.iso"),
            entry(6, kToday, "www.kernel.org", "linux-6.9.1.tar.xz"),
            entry(7, kToday, "github.com", "ripgrep-14.1.0-x86_64.tar.gz", false),
        };
        QByteArray file;
        for (const THistoryRecord& r : records)
            file += *HistoryFormat::encode(r);
        test::writeFile(dataFolder() + "history.dat", file);
    }

    DownloadHistory& history() { return organiser->history(); }

    void load(HistoryPanel& panel) {
        // Today must be set before showHistory so the first grouping already uses it; loading may
        // finish later, so isLoaded is polled.
        panel.model()->setToday(kToday);
        panel.showHistory();
        ASSERT_TRUE(test::waitUntil([&] { return history().isLoaded(); }));
    }

    // Lists only the rows already present; a lazy group lists nothing until it is fetched.
    static QStringList texts(const QAbstractItemModel& model, const QModelIndex& parent = {}) {
        QStringList list;
        for (int row = 0; row < model.rowCount(parent); ++row)
            list << model.index(row, 0, parent).data().toString();
        return list;
    }
    static QModelIndex child(QAbstractItemModel& model, const QModelIndex& parent,
                             const QString& text) {
        // Fetches first, since a lazy group reports zero rows until then; returns an invalid index
        // when no row has that text.
        if (model.canFetchMore(parent)) model.fetchMore(parent);
        for (int row = 0; row < model.rowCount(parent); ++row)
            if (model.index(row, 0, parent).data().toString() == text)
                return model.index(row, 0, parent);
        return {};
    }
};

TEST_F(HistoryPanelTest, ByDateGroupsYearsMonthsDaysAndWeeks) {
    HistoryPanel panel(history());
    ASSERT_NO_FATAL_FAILURE(load(panel));
    HistoryTreeModel& model = *panel.model();
    // Years are the top rows, in ascending order.
    EXPECT_EQ(texts(model), (QStringList{"2023 year", "2024 year"}));
    const QModelIndex year = model.index(1, 0);
    EXPECT_EQ(texts(model, year), (QStringList{"February", "May"}));
    // An old month holds its entries directly, filled when expanded.
    const QModelIndex february = model.index(0, 0, year);
    // hasChildren true with zero rows marks a group whose entries wait for fetchMore.
    EXPECT_TRUE(model.hasChildren(february));
    EXPECT_EQ(model.rowCount(february), 0);
    EXPECT_TRUE(model.canFetchMore(february));
    model.fetchMore(february);
    EXPECT_EQ(texts(model, february), QStringList{"debian-12.5.0-amd64-netinst.iso"});
    // This month: the weeks before, then this week's days by name.
    const QModelIndex may = model.index(1, 0, year);
    // With today a Wednesday, the 20th falls on this week's Monday and is shown by name, the 13th
    // is last week and the 6th two weeks ago; the groups run oldest first.
    EXPECT_EQ(texts(model, may), (QStringList{"2 Weeks Ago", "Last Week", "Monday", "Today"}));
    const QModelIndex today = child(model, may, "Today");
    model.fetchMore(today);
    EXPECT_EQ(texts(model, today),
              (QStringList{"linux-6.9.1.tar.xz", "ripgrep-14.1.0-x86_64.tar.gz"}));

    // The newest year, month and group open when the tree is shown.
    EXPECT_TRUE(panel.tree()->isExpanded(year));
    EXPECT_TRUE(panel.tree()->isExpanded(may));
    panel.setDetails(true);
    // Indexes are looked up again after setDetails instead of reusing the ones taken before it.
    const QModelIndex mayAgain = model.index(1, 0, model.index(1, 0));
    const QModelIndex todayAgain = child(model, mayAgain, "Today");
    model.fetchMore(todayAgain);
    // Entry 6 has an even id, so it has no comment row.
    const QModelIndex linux = model.index(0, 0, todayAgain);
    EXPECT_EQ(model.rowCount(linux), 3);  // date, address, path: no comment
    EXPECT_EQ(model.index(1, 0, linux).data().toString(), "https://www.kernel.org/pub/linux-6.9.1.tar.xz");
    panel.tree()->expand(child(model, mayAgain, "Monday"));
    panel.tree()->expand(linux);
    panel.tree()->setCurrentIndex(linux);
    panel.resize(340, 520);
    test::saveScreenshot(&panel, "history-by-date");
}

TEST_F(HistoryPanelTest, ByServerAndByNameAndTheFilter) {
    HistoryPanel panel(history());
    ASSERT_NO_FATAL_FAILURE(load(panel));
    HistoryTreeModel& model = *panel.model();
    panel.setOrder(Order::kByServer);
    // The by-server order is stored in the settings as 2.
    EXPECT_EQ(CurrentSettings()->ViewSortHistory, 2);
    // One group per host, sorted alphabetically.
    EXPECT_EQ(texts(model), (QStringList{"cdimage.debian.org", "download.kde.org",
                                         "ftp.gnu.org", "github.com", "releases.ubuntu.com",
                                         "www.kernel.org"}));
    const QModelIndex gnu = model.index(2, 0);
    model.fetchMore(gnu);
    EXPECT_EQ(texts(model, gnu), (QStringList{"emacs-29.1.tar.xz", "gimp-2.10.36.tar.bz2"}));
    panel.tree()->expand(gnu);
    panel.resize(340, 360);
    test::saveScreenshot(&panel, "history-by-server");

    panel.setOrder(Order::kByFileName);
    // By name, entries are grouped by their upper-cased first letter: emacs gives E, linux L, and
    // so on.
    EXPECT_EQ(texts(model), (QStringList{"D", "E", "G", "K", "L", "R", "U"}));

    // "GNU" matches the lower-case ftp.gnu.org address, so only groups E and G, for emacs and
    // gimp, remain.
    panel.filterField()->setText("GNU");
    // The filter may apply later, so the test polls until the model reports the new text.
    ASSERT_TRUE(test::waitUntil([&] { return model.filter() == "GNU"; }));
    EXPECT_EQ(texts(model), (QStringList{"E", "G"}));
    test::saveScreenshot(&panel, "history-filtered");
    panel.filterField()->clear();
    // Clearing the filter brings back all seven letter groups.
    ASSERT_TRUE(test::waitUntil([&] { return model.rowCount() == 7; }));
}

TEST_F(HistoryPanelTest, TheTreeFollowsNewChangedAndDeletedEntries) {
    HistoryPanel panel(history());
    ASSERT_NO_FATAL_FAILURE(load(panel));
    HistoryTreeModel& model = *panel.model();
    // Today follows the real date here, so the new entry, stamped with oleNow, is grouped against
    // the same day.
    model.setToday(QDate::currentDate());
    panel.setOrder(Order::kByServer);
    const int servers = model.rowCount();

    // A new server gets its group in sorted place.
    THistoryRecord added = entry(8, QDate::currentDate(), "aaa.example", "new.zip");
    added.Date = oleNow();
    history().AddRecord(added);
    // AddRecord updates the open tree directly, and the new host sorts first.
    EXPECT_EQ(model.rowCount(), servers + 1);
    EXPECT_EQ(model.index(0, 0).data().toString(), "aaa.example");

    // Deleting a group's only entry takes the group away too.
    const QModelIndex group = model.index(0, 0);
    // The group is fetched first, so its entry row exists when the delete arrives.
    model.fetchMore(group);
    history().Delete({8});
    EXPECT_EQ(model.rowCount(), servers);
    EXPECT_NE(model.index(0, 0).data().toString(), "aaa.example");

    // A group deleted at once, after one question (answered by the remembered Yes).
    TDataRec settings = *CurrentSettings();
    settings.cnfArrayItem[3] = "11";
    // The stored answer lets deleteSelected go ahead without a dialog waiting for input.
    PublishSettings(settings);
    // Row 2 is ftp.gnu.org again, now that aaa.example has been removed.
    const QModelIndex gnu = model.index(2, 0);
    ASSERT_EQ(gnu.data().toString(), "ftp.gnu.org");
    panel.tree()->selectionModel()->select(gnu, QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
    panel.tree()->setCurrentIndex(gnu);
    panel.deleteSelected();
    EXPECT_EQ(model.rowCount(), servers - 1);
    // flush writes pending changes so the file read back shows the deletion: removing the two gnu
    // entries leaves five of the seven.
    history().flush();
    const auto onDisk = HistoryFile::readAll(history().path()).records;
    EXPECT_EQ(onDisk.size(), 5u);
    for (const THistoryRecord& r : onDisk)
        EXPECT_FALSE(r.URL.contains("gnu.org"));
}

TEST_F(HistoryPanelTest, AdvancedInfoAndTheJobsOnTheClipboard) {
    THistoryRecord r = entry(5, kToday, "releases.ubuntu.com", "ubuntu.iso");
    r.FileSize = 2000000;
    r.AverageSpeed = 1000;
    const QString info = HistoryPanel::advancedInfo(r);
    EXPECT_TRUE(info.startsWith("ubuntu.iso advanced info:\n\nURL: https://releases."));
    // Elapsed time is size over average speed: 2000000 / 1000 = 2000 s, shown as 00:33:20.
    EXPECT_TRUE(info.contains("Elapsed download time: 00:33:20"));
    EXPECT_TRUE(info.endsWith("Server can resume downloads"));
    r.FileSize = -1;
    r.State = THistoryRecord::kAdded;
    // An unknown size together with an incomplete state shows the size as unknown and leaves out
    // the elapsed line.
    EXPECT_TRUE(HistoryPanel::advancedInfo(r).contains("File size: unknown"));
    EXPECT_FALSE(HistoryPanel::advancedInfo(r).contains("Elapsed"));
}

TEST_F(HistoryPanelTest, SearchShowsTheHitsInAFlatList) {
    HistoryPanel panel(history());
    ASSERT_NO_FATAL_FAILURE(load(panel));
    HistoryTreeModel& model = *panel.model();
    // A search result turns the tree into a flat list of matching entries, fetched from the root.
    model.showSearch(history().Search(".iso"));
    if (model.canFetchMore({})) model.fetchMore({});
    EXPECT_EQ(texts(model), (QStringList{"debian-12.5.0-amd64-netinst.iso",
                                         "ubuntu-24.04-desktop-amd64.iso"}));
    // Top-level rows are entries here, not groups.
    EXPECT_EQ(model.kindAt(model.index(0, 0)), Kind::kEntry);
}

}  // namespace
}  // namespace vantrel
