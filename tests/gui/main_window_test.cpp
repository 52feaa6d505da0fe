// The main window over a real core in a private home: its list, its keys and questions,
// closing with and without a tray, and its layout kept across a restart.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include "common/message_table.h"
#include "gui/job_list_model.h"
#include "gui/main_actions.h"
#include "gui/message_box.h"
#include "gui/speed_monitor.h"
#include "gui/splash.h"
#include "gui/tray_icon.h"
#include "shell/confirmations.h"
#include "shell/status_texts.h"
#include "support/wait_until.h"
#include "window_fixture.h"

namespace vantrel {
namespace {

using test::WindowFixture;

// Keys reach the window's shortcuts only while it is the active window.
void activate(MainWindow& window) {
    // Shows the window first, since a hidden window cannot become active. A failed wait is
    // recorded as a test failure, but ASSERT in a void helper returns only from this helper, not
    // from the test.
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Boxes appear from the event loop, not inside the call that asks, so this polls for up to five
// seconds. On timeout it returns null, which is why callers ASSERT_TRUE on the result before using
// it.
TdlgMessageBox* waitForBox(MainWindow& window) {
    TdlgMessageBox* box = nullptr;
    test::waitUntil([&] { return (box = window.boxes().current()) != nullptr; }, 5000);
    return box;
}

// Reads the label named lbText; findChild gives null if the box has no such label.
QString boxText(TdlgMessageBox* box) {
    return box->findChild<QLabel*>("lbText")->text();
}

// In Fatal mode, QAbstractItemModelTester aborts on any breach of the model contract for the rest
// of the test. The reset spy shows that adding and removing jobs use row signals, never a full
// reset.
TEST(JobListModelTest, RowsFollowTheListAndCellUpdatesAreBatched) {
    WindowFixture f;
    ASSERT_TRUE(f.started);
    JobListModel& model = f.window->model();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);

    TDClass* first = f.addJob("one.iso", 1000, 0);
    TDClass* second = f.addJob("two.iso", 1000, 0);  // AddOnTop: above the first
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserts.count(), 2);
    // The job added later is row 0, the earlier one row 1.
    EXPECT_EQ(model.jobAt(0), second);
    EXPECT_EQ(model.jobAt(1), first);

    // Fifty changes of two jobs reach the view as one batch.
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // Each pass emits two change signals, a hundred in all, and the last pass leaves BytesRead at
    // 49 * 10 = 490.
    for (int i = 0; i < 50; ++i) {
        first->BytesRead = i * 10;
        emit f.core.downloads().jobChanged(first);
        emit f.core.downloads().jobChanged(second);
    }
    // Nothing has arrived yet, because the model holds changes back until its batch is flushed
    // from the event loop.
    EXPECT_EQ(changes.count(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return changes.count() > 0; }, 5000));
    EXPECT_EQ(changes.count(), 1);  // rows 0 and 1 together
    // Row 1 is the first job: 490 of 1000 bytes shows as "490" with two trailing spaces and a
    // percent of 49.
    EXPECT_EQ(model.data(model.index(1, JobListModel::kRead), Qt::DisplayRole).toString(), "490  ");
    EXPECT_EQ(model.data(model.index(1, JobListModel::kPercent), Qt::DisplayRole).toString(), "49");

    // Into the Trash Can: the row stays for the Trash Can's view, the list shows it no more.
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
    // moveToTrash keeps the job in the core's list and in this model, and only the list view's
    // filtered model drops it. That is why no rowsRemoved fires here.
    f.core.downloads().moveToTrash(first);
    EXPECT_EQ(removals.count(), 0);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(f.window->list().model()->rowCount(), 1);
    EXPECT_EQ(f.core.downloads().jobs().Count(), 2);
    // Gone for good: the row goes.
    f.core.downloads().removeForGood(second);
    // removeForGood takes the job out of the core's list, so the model removes exactly one row and
    // still does not reset.
    EXPECT_EQ(removals.count(), 1);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(resets.count(), 0);
}

// Edge cases for the length column: 0 bytes shows as a zero, and a total of -1 shows as "?".
// Neither job gets a percent.
TEST(JobListModelTest, CellsOfAZeroByteFileAndOfAnUnknownSize) {
    WindowFixture f;
    JobListModel& model = f.window->model();
    TDClass* empty = f.addJob("empty.txt", 0, 0);
    empty->Completed = true;
    TDClass* unknown = f.addJob("stream.bin", -1, 5000);
    // Even a running job with 5000 bytes read shows no estimated time when its size is unknown.
    unknown->StatusKind = JobStatus::kRunning;
    auto cell = [&](TDClass* job, int column) {
        return model.data(model.index(model.rowOf(job), column), Qt::DisplayRole).toString();
    };
    EXPECT_EQ(cell(empty, JobListModel::kLength), "0  ");
    EXPECT_EQ(cell(empty, JobListModel::kPercent), "");
    EXPECT_EQ(cell(unknown, JobListModel::kLength), "?");
    EXPECT_EQ(cell(unknown, JobListModel::kPercent), "");
    EXPECT_EQ(cell(unknown, JobListModel::kEstimated), "");
    // Row 0 is stream.bin, the job added last; its length cell is right-aligned and vertically
    // centred.
    EXPECT_EQ(model.data(model.index(0, JobListModel::kLength), Qt::TextAlignmentRole)
                  .value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
}

TEST(MainWindowTest, DeleteMovesToTheTrashCanAfterAskingAndShiftDeleteAsksForTheFiles) {
    // The harmless question (item 1) is remembered as Yes: Shift+Delete still asks.
    WindowFixture f("cnfArrayItem1=11\n");
    MainWindow& w = *f.window;
    activate(w);
    TDClass* done = f.addJob("done.zip", 4, 4);
    done->Completed = true;
    // A real file in the download folder lets the test see that Shift+Delete removes it from disk,
    // not just the row.
    test::writeFile(f.downloads() + "/done.zip", "data");
    TDClass* other = f.addJob("other.zip", 100, 10);

    w.selectJob(other);
    // The key is sent to the list, which must hold the focus for Delete to reach it.
    w.list().setFocus();
    QTest::keyClick(&w.list(), Qt::Key_Delete);
    // Remembered: no box, straight into the Trash Can.
    EXPECT_EQ(w.boxes().current(), nullptr);
    EXPECT_TRUE(other->Deleted);

    w.selectJob(done);
    w.list().setFocus();
    QTest::keyClick(&w.list(), Qt::Key_Delete, Qt::ShiftModifier);
    TdlgMessageBox* box = waitForBox(w);
    ASSERT_TRUE(box);
    EXPECT_EQ(boxText(box), Msg(373));
    // For the question that deletes files, No is the default.
    EXPECT_EQ(box->defaultButton(), box->noButton());
    // The file is still on disk while the box waits: nothing is removed before the answer.
    EXPECT_TRUE(QFile::exists(f.downloads() + "/done.zip"));
    box->yesButton()->click();
    EXPECT_FALSE(QFile::exists(f.downloads() + "/done.zip"));
    // The job leaves the core after the click returns, so the count is polled. The remaining job
    // is the one moved to the Trash Can, which stays in the list.
    EXPECT_TRUE(test::waitUntil([&] { return f.core.downloads().jobs().Count() == 1; }, 5000));
}

TEST(MainWindowTest, PlainDeleteAsksAndNoKeepsTheDownload) {
    WindowFixture f;
    MainWindow& w = *f.window;
    activate(w);
    TDClass* job = f.addJob("keep.zip", 100, 10);
    w.selectJob(job);
    w.list().setFocus();
    QTest::keyClick(&w.list(), Qt::Key_Delete);
    TdlgMessageBox* box = waitForBox(w);
    ASSERT_TRUE(box);
    // startsWith, because the box text goes on past this message.
    EXPECT_TRUE(boxText(box).startsWith(Msg(370)));
    // No leaves the job undeleted and its row in the model.
    box->noButton()->click();
    EXPECT_FALSE(job->Deleted);
    EXPECT_EQ(w.model().rowCount(), 1);
}

TEST(MainWindowTest, CloseHidesToTheTrayOnlyWhereThereIsOne) {
    WindowFixture f;
    MainWindow& w = *f.window;
    QSignalSpy exits(&w, &MainWindow::exitRequested);

    // setAvailability swaps in the probe for whether a tray exists, so the test behaves the same
    // on machines with and without one.
    w.tray().setAvailability([] { return true; });
    w.show();
    // With a tray, close hides the window and exitRequested stays silent: closing does not end the
    // program.
    w.close();
    EXPECT_TRUE(w.isHidden());
    EXPECT_EQ(exits.count(), 0);
    // A tray click brings the hidden window back.
    w.trayClick();
    EXPECT_TRUE(w.isVisible());

    // No tray: closing minimises, never hides the window out of reach.
    w.tray().setAvailability([] { return false; });
    w.close();
    EXPECT_FALSE(w.isHidden());
    EXPECT_TRUE(w.isMinimized());
    EXPECT_EQ(exits.count(), 0);

    // A tray that goes away gives a hidden window back.
    w.showNormal();
    // Sets up a hidden window so the next step can take the tray away under it.
    w.tray().setAvailability([] { return true; });
    w.close();
    ASSERT_TRUE(w.isHidden());
    w.tray().setAvailability([] { return false; });
    // The window shows again as soon as the probe says there is no tray, with no further call.
    EXPECT_FALSE(w.isHidden());
}

TEST(MainWindowTest, ExitAsksUnlessTheSessionEnds) {
    WindowFixture f;
    MainWindow& w = *f.window;
    QSignalSpy exits(&w, &MainWindow::exitRequested);
    w.show();
    w.actions().exit->trigger();
    TdlgMessageBox* box = waitForBox(w);
    ASSERT_TRUE(box);
    EXPECT_EQ(boxText(box), Msg(44));
    // No keeps the window up and sends no exit.
    box->noButton()->click();
    EXPECT_EQ(exits.count(), 0);
    EXPECT_TRUE(w.isVisible());
    // Waits for the answered box to go, so the later check of current() cannot see a leftover box.
    ASSERT_TRUE(test::waitUntil([&] { return w.boxes().current() == nullptr; }, 5000));

    // Once every download has stopped (none runs here), without a question.
    w.sessionEnding();
    // exitRequested fires from the event loop, so it is polled.
    EXPECT_TRUE(test::waitUntil([&] { return exits.count() == 1; }, 5000));
    EXPECT_EQ(w.boxes().current(), nullptr);
}

TEST(StartupSplashTest, StaysTwoTicksAfterStartUpAndMakesWayForADialog) {
    TDataRec settings;
    settings.ViewSplashScreen = false;
    // Publishes the record for the scope of the test.
    test::ScopedSettings published(settings);
    // ManualTicker advances only on tick(), so the splash's count is stepped by hand.
    ManualTicker ticker;
    {
        // With ViewSplashScreen false, showIfWanted shows nothing; the block ends this splash
        // before the setting changes.
        StartupSplash off(ticker);
        off.showIfWanted();
        EXPECT_FALSE(off.shown());
    }

    settings.ViewSplashScreen = true;
    PublishSettings(settings);
    StartupSplash splash(ticker);
    splash.showIfWanted();
    ASSERT_TRUE(splash.shown());
    ticker.tick();  // before start-up is over, ticks count for nothing
    splash.startUpDone();
    // After startUpDone, the first tick leaves the splash up and the second hides it: two ticks in
    // all.
    ticker.tick();
    EXPECT_TRUE(splash.shown());
    ticker.tick();
    EXPECT_FALSE(splash.shown());
    // The ticker stops once the splash is gone.
    EXPECT_FALSE(ticker.running());

    // A question at start-up is never hidden behind the splash.
    StartupSplash again(ticker);
    again.showIfWanted();
    ASSERT_TRUE(again.shown());
    // An active dialog makes the splash hide; activation arrives through events, hence the
    // polling.
    QDialog question;
    question.show();
    question.activateWindow();
    EXPECT_TRUE(test::waitUntil([&] { return !again.shown(); }, 5000));
}

TEST(MainWindowTest, LayoutSurvivesARestart) {
    WindowFixture f;
    {
        MainWindow& w = *f.window;
        // Sections are addressed by logical index, the JobListModel column constants, so the
        // checks after the restart find the same column wherever it was moved to.
        w.list().header()->resizeSection(JobListModel::kFilename, 333);
        w.list().header()->moveSection(JobListModel::kUrl, 2);
        w.tabs().setCurrentIndex(3);
        // saveLayout writes the state that a new window reads back when it is constructed.
        w.saveLayout();
    }
    // Replacing the unique_ptr destroys the old window and builds a new one over the same core and
    // ticker.
    f.window = std::make_unique<MainWindow>(f.core, f.ticker);
    MainWindow& w = *f.window;
    EXPECT_EQ(w.list().header()->sectionSize(JobListModel::kFilename), 333);
    EXPECT_EQ(w.list().header()->visualIndex(JobListModel::kUrl), 2);
    EXPECT_EQ(w.tabs().currentIndex(), 3);
}

TEST(MainWindowTest, CopiedDownloadsCarryNoPassword) {
    WindowFixture f;
    MainWindow& w = *f.window;
    TDClass* job = f.addJob("private.zip", 100, 0);
    job->UserName = "alice";
    job->Password = "s3cret-pass";
    w.selectJob(job);
    // Copy puts the selected job on the system clipboard as text.
    w.actions().copy->trigger();
    const QString text = QApplication::clipboard()->text();
    EXPECT_TRUE(text.contains("private.zip")) << text.toStdString();
    EXPECT_TRUE(text.startsWith("[object]", Qt::CaseInsensitive)) << text.toStdString();
    // Each failure message prints the whole clipboard text.
    EXPECT_FALSE(text.contains("s3cret-pass")) << text.toStdString();
}

TEST(MainWindowTest, PastedDownloadsAreNewAndWriteFilesOfTheirOwn) {
    WindowFixture f;
    MainWindow& w = *f.window;
    TDClass* original = f.addJob("setup.iso", 1000, 400);
    w.selectJob(original);
    w.actions().copy->trigger();
    // Pastes the text that copy has just put there; the new job becomes the current one.
    w.actions().paste->trigger();
    ASSERT_EQ(f.core.downloads().jobs().Count(), 2);
    TDClass* copy = w.currentJob();
    ASSERT_NE(copy, original);
    // setup.iso is already taken, so the copy's name gets "(1)" before the extension.
    EXPECT_EQ(copy->FName, "setup(1).iso");
    EXPECT_NE(copy->UniID, original->UniID);
    // Progress does not carry over: the copy starts at zero bytes, with an id of its own.
    EXPECT_EQ(copy->BytesRead, 0);
    EXPECT_EQ(w.model().rowCount(), 2);

    // Job text from another program cannot aim outside the folder.
    QApplication::clipboard()->setText(QString(QApplication::clipboard()->text())
                                           .replace("FName=setup.iso", "FName=../../.profile")
                                           .replace("FFolder=" + f.downloads(), "FFolder=../x"));
    // The edited text names a file and a folder that climb out through "..". The pasted job still
    // lands in the download folder, with no slash in its name.
    w.actions().paste->trigger();
    ASSERT_EQ(f.core.downloads().jobs().Count(), 3);
    EXPECT_EQ(w.currentJob()->FFolder, f.downloads() + "/");
    EXPECT_FALSE(w.currentJob()->FName.contains('/')) << w.currentJob()->FName.toStdString();
}

TEST(MainWindowTest, PriorityCommandsAndStatusPanelsGoThroughTheQueue) {
    // With the queue off, queue commands such as increasePosition are disabled while the priority
    // commands stay enabled.
    WindowFixture f("UseDownloadQueue=FALSE\n");
    MainWindow& w = *f.window;
    TDClass* job = f.addJob("big.iso", 1000, 0);
    w.selectJob(job);
    ASSERT_TRUE(w.actions().priority[4]->isEnabled());
    EXPECT_FALSE(w.actions().increasePosition->isEnabled());  // a queue command
    w.actions().priority[4]->trigger();  // High
    EXPECT_EQ(job->DownloadPriority(), 4);
    EXPECT_TRUE(w.actions().priority[4]->isChecked());
    // decrease steps the priority down by one, from 4 to 3.
    w.actions().decrease->trigger();
    EXPECT_EQ(job->DownloadPriority(), 3);
    w.actions().setPaused->trigger();
    EXPECT_EQ(job->DownloadPriority(), Priority::kDoNotLoad);
    w.actions().setNormal->trigger();
    EXPECT_EQ(job->DownloadPriority(), Priority::kNormal);

    // The panels say what the core counts, refreshed by its second.
    const StatusTexts::Panels expected = f.core.downloads().statusPanels(1);
    // The panel text changes on the core's second, so it is polled for up to five seconds. Panel 1
    // must match the projects count, and panel 4 the to-be-started count.
    EXPECT_TRUE(test::waitUntil(
        [&] { return w.statusPanel(1)->text() == expected.projects; }, 5000))
        << w.statusPanel(1)->text().toStdString();
    EXPECT_EQ(w.statusPanel(4)->text(), expected.toBeStarted);
}

TEST(MainWindowTest, TheCoresQuestionsRememberTheirAnswerThroughTheBox) {
    WindowFixture f;
    MainWindow& w = *f.window;
    constexpr int kItem = 4;  // "01": Yes may be kept
    std::optional<bool> answer;
    // Built over the fixture's ui, so its questions are shown through the window's boxes.
    Confirmations confirmations(&f.ui);
    // ask returns at once; the callback runs only when a button is clicked.
    confirmations.ask({.text = "Restart?", .item = kItem}, [&](bool yes) { answer = yes; });
    TdlgMessageBox* box = waitForBox(w);
    ASSERT_TRUE(box);
    ASSERT_TRUE(box->rememberBox());
    box->rememberBox()->setChecked(true);
    box->yesButton()->click();
    EXPECT_EQ(answer, std::optional<bool>(true));
    // The kept answer is looked up by item alone, without a Confirmations object.
    EXPECT_EQ(Confirmations::remembered(kItem), std::optional<bool>(true));
    // Asked again: answered without a window.
    answer.reset();
    confirmations.ask({.text = "Restart?", .item = kItem}, [&](bool yes) { answer = yes; });
    // This time the callback has already run inside ask, since answer is checked with no waiting.
    EXPECT_EQ(answer, std::optional<bool>(true));
    // No box is left showing either.
    EXPECT_TRUE(test::waitUntil([&] { return w.boxes().current() == nullptr; }, 5000));
}

TEST(MainWindowTest, ViewTogglesHideTheBottomPaneWhenEmpty) {
    WindowFixture f;
    MainWindow& w = *f.window;
    activate(w);
    MainActions& a = w.actions();
    // With all four tab toggles off, the tab widget hides while the speed monitor still shows.
    for (QAction* tab : {a.viewInfo, a.viewMap, a.viewProgress, a.viewLog})
        tab->setChecked(false);
    EXPECT_FALSE(w.tabs().isVisible());
    EXPECT_TRUE(w.speedMonitor().isVisible());
    a.viewSpeedMonitor->setChecked(false);
    // Once the speed monitor is off too, the tabs' parent, the bottom pane, hides as well, and the
    // setting is stored.
    EXPECT_FALSE(w.tabs().parentWidget()->isVisible());
    EXPECT_FALSE(CurrentSettings()->ViewSpeedMonitor);
    // Ctrl+I brings the Info View back.
    QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier);
    // The shortcut reaches the window because activate made it active; the view and its setting
    // both turn back on.
    EXPECT_TRUE(w.tabs().isVisible());
    EXPECT_TRUE(CurrentSettings()->ViewInfoView);
}

}  // namespace
}  // namespace vantrel
