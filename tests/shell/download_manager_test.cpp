// The download manager as a window sees it: the list kept saved, the queue rebuilt from the
// list, the speed figures, the status texts and the jobs leaving the list.

#include "shell/download_manager.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include "engine/download_list_file.h"
#include "queue_fixture.h"
#include "shell/confirmations.h"
#include "shell/save_deadline.h"
#include "shell/settings_store.h"
#include "support/memory_secret_store.h"

namespace vantrel {
namespace {

using test::QueueFixture;

// Every change used to restart a one-second timer: a steady stream of changes (a running
// download's progress) never let the list be saved, and a crash lost all of it.
TEST(SaveDeadline, ASteadyStreamOfChangesIsSavedWithinTenSeconds) {
    SaveDeadline deadline;
    EXPECT_FALSE(deadline.pending());
    // A change every half second; the tick looks four times a second.
    qint64 savedAt = -1;
    for (qint64 now = 0; now <= 30000 && savedAt < 0; now += 250) {
        if (now % 500 == 0) deadline.changed(now);
        if (deadline.due(now)) savedAt = now;
    }
    EXPECT_GE(savedAt, 0);
    EXPECT_LE(savedAt, SaveDeadline::kLatestMs);
    // A single change is saved a second later.
    deadline.saved();
    deadline.changed(50000);
    EXPECT_FALSE(deadline.due(50999));
    EXPECT_TRUE(deadline.due(51000));
}

TEST(Confirmations, ARememberedAnswerIsGivenWithoutAsking) {
    test::FakeUserInterface ui;
    Confirmations confirmations(&ui);
    TDataRec settings;
    settings.cnfArrayItem[7] = "01";  // ask; Yes may be remembered
    PublishSettings(settings);
    std::optional<bool> answer;
    ui.yes = true;
    ui.remember = true;
    confirmations.ask({.text = "Quit?", .item = 7}, [&](bool yes) { answer = yes; });
    EXPECT_EQ(answer, true);
    EXPECT_EQ(CurrentSettings()->cnfArrayItem[7], "11");
    answer.reset();
    confirmations.ask({.text = "Quit?", .item = 7}, [&](bool yes) { answer = yes; });
    EXPECT_EQ(answer, true);
    EXPECT_EQ(ui.questions.size(), 1);
    // No may not be remembered for this item: it is asked again next time.
    settings.cnfArrayItem[7] = "01";
    PublishSettings(settings);
    ui.yes = false;
    confirmations.ask({.text = "Quit?", .item = 7}, [&](bool yes) { answer = yes; });
    EXPECT_EQ(CurrentSettings()->cnfArrayItem[7], "01");
    // Without a user interface the default button answers.
    Confirmations unattended(nullptr);
    unattended.ask({.text = "Quit?", .item = 7, .defaultYes = false},
                   [&](bool yes) { answer = yes; });
    EXPECT_EQ(answer, false);
    PublishSettings(TDataRec{});
}

class DownloadManagerTest : public QueueFixture {
protected:
    DownloadManagerTest() { QDir().mkpath(home.dataHome()); }
    QString listPath() const { return home.dataHome() + "/Vantrel.dat"; }
    void attachList() { manager->attachListFile(listPath(), secrets); }

    test::MemorySecretStore secrets;
};

TEST_F(DownloadManagerTest, TheListIsSavedASecondAfterAChange) {
    attachList();
    add("a");
    manager->tick();
    EXPECT_FALSE(QFile::exists(listPath()));
    clock.advance(1000);
    manager->tick();
    EXPECT_TRUE(test::readFile(listPath()).contains("FName=a"));
}

TEST_F(DownloadManagerTest, TheQueueComesBackFromTheSavedList) {
    settings.UseDownloadQueue = true;
    makeManager();
    attachList();
    TDClass* a = add("a");
    TDClass* b = add("b");
    add("c");
    manager->AddToQueue(b);
    manager->AddToQueue(a);
    ASSERT_TRUE(manager->saveList());
    makeManager();
    attachList();
    QStringList order;
    for (const TDClass* queued : manager->queue().jobs())
        order << queued->FName;
    EXPECT_EQ(order, QStringList({"b", "a"}));

    // Read in priority mode, the queue's jobs become High.
    settings.UseDownloadQueue = false;
    makeManager();
    attachList();
    EXPECT_TRUE(manager->queue().isEmpty());
    EXPECT_EQ(manager->jobs().Get(0)->DownloadPriority(), 4);
    EXPECT_EQ(manager->jobs().Get(2)->DownloadPriority(), 2);
}

TEST_F(DownloadManagerTest, AnInstallerMayAskOnceForPrioritiesToBecomePositions) {
    {
        DownloadListFile list(secrets);
        TPrjItems jobs;
        TDClass high, normal, medium;
        high.UniID = 1;
        high.SetPriority(4);
        normal.UniID = 2;
        medium.UniID = 3;
        medium.SetPriority(3);
        for (TDClass* job : {&high, &normal, &medium})
            jobs.Add(job);
        ASSERT_TRUE(list.save(listPath(), jobs, DownloadListFile::SaveContext::current(), nullptr));
        for (TDClass* job : {&high, &normal, &medium})
            jobs.Remove(job);
    }
    SettingsStore store(home.configHome() + "/Corvano/Vantrel.conf", {}, secrets);
    ASSERT_TRUE(store.open());
    store.WriteSetting(u"NeedConvertPriority", "TRUE");
    settings.UseDownloadQueue = true;
    PublishSettings(settings);
    manager.reset();
    manager = std::make_unique<DownloadManager>(
        DownloadManager::Services{.ui = &ui, .clock = &clock, .settings = &store});
    attachList();
    ASSERT_EQ(manager->queue().size(), 2);
    EXPECT_EQ(manager->queue().jobs()[0]->UniID, 1);
    EXPECT_EQ(manager->queue().jobs()[1]->UniID, 3);
    EXPECT_EQ(store.ReadSetting(u"NeedConvertPriority"), "FALSE");
}

TEST_F(DownloadManagerTest, TheSpeedModeIsSavedAtOnce) {
    SettingsStore store(home.configHome() + "/Corvano/Vantrel.conf", {}, secrets);
    ASSERT_TRUE(store.open());
    manager.reset();
    manager = std::make_unique<DownloadManager>(
        DownloadManager::Services{.ui = &ui, .clock = &clock, .settings = &store});
    manager->start();
    manager->setSpeedMode(1);
    EXPECT_EQ(CurrentSettings()->SpeedMode, 1);
    EXPECT_EQ(manager->speedLimit().limit(), settings.spTable[1]);
    EXPECT_TRUE(
        test::readFile(home.configHome() + "/Corvano/Vantrel.conf").contains("SpeedMode=1"));
}

TEST_F(DownloadManagerTest, WhileTheLimitHoldsDataBackEachRunningJobShowsItsShare) {
    settings.spTable = {1024, 3072, 5120, -1};
    settings.SpeedMode = 0;
    makeManager();
    TDClass* a = add("a", Server::kAnswering);
    TDClass* b = add("b", Server::kAnswering);
    manager->startAllowed();
    // Both answered and sent more than a second's worth: the limit holds data back.
    for (int i = 0; i < 20; ++i) {
        for (TDClass* job : {a, b}) {
            servers[job]->answerAll();
            servers[job]->turn(800);
        }
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(manager->speedLimit().holdingBack());
    EXPECT_EQ(manager->shownSpeed(*a), 512);
    EXPECT_EQ(manager->shownSpeed(*b), 512);
    // No more than the limit ever counts as released in a second.
    QSignalSpy columns(manager.get(), &DownloadManager::speedColumnClosed);
    pass(5000);
    ASSERT_GE(columns.size(), 1);
    EXPECT_LE(columns.last().first().toLongLong(), 1024);
}

TEST_F(DownloadManagerTest, TheStatusTextsFollowTheJobs) {
    QSignalSpy panels(manager.get(), &DownloadManager::statusPanelsChanged);
    add("a");
    add("b");
    TDClass* c = add("c");
    manager->startSelected({c});
    EXPECT_GE(panels.size(), 4);
    const StatusTexts::Panels shown = manager->statusPanels(3);
    EXPECT_EQ(shown.started, "Started: 1");
    EXPECT_EQ(shown.toBeStarted, "To be started: 2");
    EXPECT_TRUE(manager->trayHint("Current speed:").endsWith("Vantrel"));
}

TEST_F(DownloadManagerTest, JobsLeaveThroughTheTrashOrForGood) {
    settings.UseDownloadQueue = true;
    makeManager();
    TDClass* a = add("a");
    TDClass* b = add("b");
    manager->AddToQueue(a);
    manager->startSelected({a});
    manager->moveToTrash(a);
    settle();
    EXPECT_TRUE(a->Deleted);
    EXPECT_EQ(a->StatusKind, JobStatus::kErrorStopped);
    EXPECT_FALSE(manager->queue().contains(a));
    EXPECT_FALSE(a->Eligible());

    QSignalSpy leaving(manager.get(), &DownloadManager::jobAboutToBeRemoved);
    QSignalSpy removed(manager.get(), &DownloadManager::jobRemoved);
    manager->removeForGood(b);
    EXPECT_EQ(leaving.size(), 1);
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(manager->jobs().Count(), 1);
    EXPECT_EQ(manager->jobById(b->UniID), nullptr);
}

}  // namespace
}  // namespace vantrel
