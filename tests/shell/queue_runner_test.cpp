// Which downloads run: the limit, the order, what happens when one stops, and the commands,
// with jobs whose servers the test scripts.

#include "shell/queue_runner.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "common/message_table.h"
#include "queue_fixture.h"

namespace vantrel {
namespace {

using test::QueueFixture;

class QueueRunnerTest : public QueueFixture {};

TEST_F(QueueRunnerTest, StartsTheFirstInListOrderUpToTheLimitAndTheNextWhenOneEnds) {
    TDClass* jobs[5];
    for (int i = 0; i < 5; ++i)
        jobs[i] = add(QStringLiteral("f%1").arg(i));
    EXPECT_EQ(manager->startAllowed(), 3);
    EXPECT_EQ(running(), QStringList({"f0", "f1", "f2"}));
    EXPECT_EQ(manager->CurrentActivity(), 3);
    EXPECT_EQ(manager->eligibleCount(), 2);

    complete(jobs[1]);
    settle();
    EXPECT_TRUE(jobs[1]->Completed);
    EXPECT_EQ(running(), QStringList({"f0", "f2", "f3"}));
    EXPECT_EQ(manager->CurrentActivity(), 3);
}

TEST_F(QueueRunnerTest, WithAPauseBetweenDownloadsTheNextStartsThatMuchLater) {
    settings.MaximumActiveDownloads = 1;
    settings.PauseBeforeNext = true;
    settings.PauseBeforeNextVal = 10.0 / 86400;  // ten seconds
    publish();
    TDClass* first = add("first", Server::kAnswering);
    add("second");
    manager->startAllowed();
    settle();
    EXPECT_TRUE(first->Completed);
    EXPECT_TRUE(running().isEmpty());
    EXPECT_EQ(manager->runner().NextStartTimes().size(), 1);
    pass(9000);
    EXPECT_TRUE(running().isEmpty());
    pass(2000);
    EXPECT_EQ(running(), QStringList{"second"});
}

TEST_F(QueueRunnerTest, AHigherPriorityAddedLaterStartsFirstWhenAPlaceFrees) {
    settings.MaximumActiveDownloads = 2;
    publish();
    TDClass* a = add("a");
    add("b");
    add("normal");
    add("high", Server::kSilent, 4);
    add("low", Server::kSilent, 1);
    manager->stopSelected({});
    EXPECT_EQ(manager->startAllowed(), 2);
    EXPECT_EQ(running(), QStringList({"a", "high"}));
    manager->stopSelected({a});
    settle();
    EXPECT_EQ(running(), QStringList({"b", "high"}));
}

TEST_F(QueueRunnerTest, InQueueModeTheQueueGoesFirstThenNormalJobs) {
    settings.UseDownloadQueue = true;
    settings.MaximumActiveDownloads = 2;
    publish();
    TDClass* normal = add("normal");
    TDClass* second = add("second");
    TDClass* first = add("first");
    add("paused", Server::kSilent, Priority::kDoNotLoad);
    manager->AddToQueue(first);
    manager->AddToQueue(second);
    EXPECT_EQ(first->DownloadPriority(), -1);
    EXPECT_EQ(manager->startAllowed(), 2);
    EXPECT_EQ(running(), QStringList({"second", "first"}));
    manager->stopSelected({first, second});
    settle();
    // The stopped ones left the queue; Normal jobs follow; Do Not Load never starts.
    EXPECT_EQ(running(), QStringList{"normal"});
    EXPECT_FALSE(manager->queue().contains(first));
    EXPECT_EQ(normal->StatusKind, JobStatus::kRunning);
}

// A start that fails at once (no connection could begin) was never counted as running; taking
// it off the count let one more download run than the limit allows, and it showed
// "Loading..." for ever.
TEST_F(QueueRunnerTest, AStartThatFailsAtOnceIsAnErrorStopAndCostsNoPlace) {
    settings.MaximumActiveDownloads = 2;
    publish();
    TDClass* broken = add("broken", Server::kRefusing);
    for (const char* name : {"a", "b", "c"})
        add(name);
    manager->startAllowed();
    settle();
    EXPECT_EQ(running(), QStringList({"a", "b"}));
    EXPECT_EQ(manager->CurrentActivity(), 2);
    EXPECT_EQ(broken->StatusKind, JobStatus::kErrorStopped);
    EXPECT_EQ(broken->StatusCaption(), Msg(10));
    EXPECT_FALSE(broken->ErrorText.isEmpty());
    EXPECT_FALSE(manager->runner().allCompleted());
}

// Each failing start used to start the next job from inside its own stop: thousands of them
// nested as deep and overflowed the stack.
TEST_F(QueueRunnerTest, ThousandsOfFailingStartsDoNotNest) {
    settings.MaximumActiveDownloads = 1;
    publish();
    constexpr int kBroken = 5000;
    for (int i = 0; i < kBroken; ++i)
        add(QStringLiteral("broken%1").arg(i), Server::kRefusing);
    TDClass* last = add("last");
    manager->startAllowed();
    ASSERT_TRUE(test::waitUntil([last] { return last->Running(); }, 300000));
    EXPECT_EQ(manager->CurrentActivity(), 1);
    EXPECT_EQ(manager->jobs().Get(kBroken - 1)->StatusKind, JobStatus::kErrorStopped);
}

// A completed job with another priority than Normal (a list kept with
// DontChangeDownloadQueue, or an older one) was taken by the queue again: question 92 at
// every start, and when it was answered No nothing else started.
TEST_F(QueueRunnerTest, ACompletedJobIsNeverTakenAgainByTheQueue) {
    for (const bool queueMode : {false, true}) {
        settings.UseDownloadQueue = queueMode;
        settings.DontChangeDownloadQueue = true;
        makeManager();
        TDClass* done = add("done", Server::kSilent, 4);
        done->Completed = true;
        done->FileLength = done->BytesRead = kFileSize;
        if (queueMode) manager->AddToQueue(done);
        add("waiting");
        ui.calls.clear();
        manager->startAllowed();
        EXPECT_EQ(running(), QStringList{"waiting"}) << queueMode;
        EXPECT_TRUE(ui.calls.isEmpty()) << ui.calls.join('\n').toStdString();
    }
}

TEST_F(QueueRunnerTest, StartingACompleteFileByHandAsksFirst) {
    TDClass* done = add("done");
    done->Completed = true;
    done->FileLength = done->BytesRead = kFileSize;
    ui.yes = false;
    manager->startSelected({done});
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_EQ(ui.questions[0].item, 4);
    EXPECT_EQ(ui.questions[0].text, Msg(92) + " 'done'?");
    EXPECT_TRUE(running().isEmpty());

    // A remembered Yes restarts it from nothing without asking.
    TDataRec remembered = settings;
    remembered.cnfArrayItem[4] = "11";
    PublishSettings(remembered);
    manager->startSelected({done});
    EXPECT_EQ(ui.questions.size(), 1);
    EXPECT_EQ(running(), QStringList{"done"});
    EXPECT_EQ(done->BytesRead, 0);
}

TEST_F(QueueRunnerTest, StartByHandIgnoresTheLimitAndStopsAtARunningJob) {
    settings.MaximumActiveDownloads = 1;
    publish();
    TDClass* a = add("a");
    TDClass* b = add("b");
    TDClass* c = add("c");
    manager->startSelected({a, b});
    EXPECT_EQ(running(), QStringList({"a", "b"}));
    manager->startSelected({b, c});
    EXPECT_EQ(running(), QStringList({"a", "b"}));
}

TEST_F(QueueRunnerTest, StopAllHoldsStartsUntilAManualStartOrAQuietSecond) {
    settings.MaximumActiveDownloads = 1;
    publish();
    TDClass* a = add("a");
    add("b");
    manager->startAllowed();
    manager->StopAll();
    settle();
    EXPECT_TRUE(running().isEmpty());
    // Stopped while starts are held: ready again, yet nothing starts by itself...
    EXPECT_EQ(a->StatusKind, JobStatus::kIdle);
    EXPECT_EQ(manager->startAllowed(), 0);
    // ...until a second passes with nothing running.
    pass(1000);
    EXPECT_EQ(manager->startAllowed(), 1);
}

TEST_F(QueueRunnerTest, AnIncompleteQueuedJobGoesToTheEndOfTheQueue) {
    settings.UseDownloadQueue = true;
    settings.MaximumActiveDownloads = 1;
    publish();
    TDClass* a = add("a");
    TDClass* b = add("b");
    TDClass* c = add("c");
    for (TDClass* job : {a, b, c})
        manager->AddToQueue(job);
    manager->startAllowed();
    ASSERT_EQ(running(), QStringList{"a"});
    // The server closed every connection before the end: the job ended by itself.
    servers[a]->answerAll();
    servers[a]->turn(100);
    servers[a]->workers.last()->breakOff(THTTPClient::kDoneClosed);
    settle();
    EXPECT_EQ(manager->queue().jobs(), QList<TDClass*>({b, c, a}));
    EXPECT_EQ(a->StatusKind, JobStatus::kIdle);
    EXPECT_EQ(running(), QStringList{"b"});
}

TEST_F(QueueRunnerTest, ANotFoundJobLeavesTheQueue) {
    settings.UseDownloadQueue = true;
    settings.MaximumActiveDownloads = 1;
    publish();
    TDClass* missing = add("missing");
    TDClass* next = add("next");
    manager->AddToQueue(missing);
    manager->AddToQueue(next);
    servers[missing]->override = [](const test::FakeWorker&) { return QByteArray("404 X"); };
    complete(missing);
    manager->startAllowed();
    settle();
    EXPECT_EQ(missing->LastHttpStatus, 404);
    EXPECT_FALSE(manager->queue().contains(missing));
    EXPECT_EQ(missing->DownloadPriority(), Priority::kNormal);
    EXPECT_EQ(running(), QStringList{"next"});
}

TEST_F(QueueRunnerTest, ACompletedJobGoesToTheTrashWhenAskedTo) {
    settings.Clear = true;
    publish();
    TDClass* job = add("done", Server::kAnswering);
    manager->startAllowed();
    settle();
    EXPECT_TRUE(job->Completed);
    EXPECT_TRUE(job->Deleted);
    EXPECT_EQ(manager->eligibleCount(), 0);
}

}  // namespace
}  // namespace vantrel
