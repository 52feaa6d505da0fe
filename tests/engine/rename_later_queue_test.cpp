/*
 * Tests a queue that retries renaming a work file to its final name each time tick() is called.
 * The target is blocked by a non-empty folder, or by a file that is already there. Each test
 * enqueues an entry of id, work path, final path and optional time, drives tick() by hand, and
 * reads the outcome from signal spies. On success the queue emits renamed. When the attempts run
 * out it emits gaveUp with a reason. It emits activeChanged when it turns busy or empty.
 */
#include "engine/rename_later_queue.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include "support/temp_home.h"

namespace vantrel {
namespace {

class RenameLater : public ::testing::Test {
protected:
    QString path(const QString& name) const { return home.path() + "/" + name; }
    // A folder that holds a file cannot be replaced by a rename: the target stays blocked.
    void block(const QString& name) { test::writeFile(path(name) + "/inside", "x"); }

    test::TempHome home;
    RenameLaterQueue queue;
    // The spies are declared after queue, so they are built after it and hear every signal from
    // the first enqueue on.
    QSignalSpy renamed{&queue, &RenameLaterQueue::renamed};
    QSignalSpy gaveUp{&queue, &RenameLaterQueue::gaveUp};
    QSignalSpy active{&queue, &RenameLaterQueue::activeChanged};
};

TEST_F(RenameLater, TheThirdFailureGivesUpWithTheReason) {
    test::writeFile(path("f.Vantrel"), "data");
    block("f");
    queue.enqueue({7, path("f.Vantrel"), path("f"), {}});
    ASSERT_EQ(active.count(), 1);
    EXPECT_TRUE(active.at(0).at(0).toBool());

    // The first two failed ticks keep the entry queued. The third reaches the limit and gives up.
    queue.tick();
    queue.tick();
    EXPECT_EQ(gaveUp.count(), 0);
    EXPECT_EQ(queue.size(), 1);
    queue.tick();

    ASSERT_EQ(gaveUp.count(), 1);
    EXPECT_EQ(gaveUp.at(0).at(0).toInt(), 7);
    EXPECT_EQ(gaveUp.at(0).at(1).toString(), path("f.Vantrel"));
    EXPECT_EQ(gaveUp.at(0).at(2).toString(), path("f"));
    EXPECT_FALSE(gaveUp.at(0).at(3).toString().isEmpty());
    EXPECT_TRUE(queue.isEmpty());
    ASSERT_EQ(active.count(), 2);
    EXPECT_FALSE(active.at(1).at(0).toBool());
    // The data is where it was.
    EXPECT_EQ(test::readFile(path("f.Vantrel")), "data");
    EXPECT_EQ(renamed.count(), 0);
}

TEST_F(RenameLater, SucceedsOnceTheWayIsFreeAndDatesTheFile) {
    test::writeFile(path("f.Vantrel"), "data");
    block("f");
    const QDateTime serverTime(QDate(2001, 2, 3), QTime(4, 5, 6));
    // The given time is expected to become the renamed file's last-modified time.
    queue.enqueue({7, path("f.Vantrel"), path("f"), serverTime});
    queue.tick();
    // Freeing the target between ticks makes the second attempt succeed.
    ASSERT_TRUE(QDir(path("f")).removeRecursively());
    queue.tick();

    ASSERT_EQ(renamed.count(), 1);
    EXPECT_EQ(renamed.at(0).at(0).toInt(), 7);
    EXPECT_EQ(renamed.at(0).at(1).toString(), path("f"));
    EXPECT_EQ(test::readFile(path("f")), "data");
    EXPECT_EQ(QFileInfo(path("f")).lastModified(), serverTime);
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(gaveUp.count(), 0);
}

TEST_F(RenameLater, NeverReplacesAFileThatAppearedMeanwhile) {
    test::writeFile(path("f.Vantrel"), "ours");
    test::writeFile(path("f"), "someone else's");
    queue.enqueue({1, path("f.Vantrel"), path("f"), {}});
    // The file already at the target blocks every one of the kAttempts ticks. Ending in gaveUp
    // shows it was not overwritten.
    for (int i = 0; i < RenameLaterQueue::kAttempts; ++i)
        queue.tick();
    EXPECT_EQ(gaveUp.count(), 1);
    EXPECT_EQ(test::readFile(path("f")), "someone else's");
    EXPECT_EQ(test::readFile(path("f.Vantrel")), "ours");
}

TEST_F(RenameLater, PairsAreCountedApartAndReplacedOrForgotten) {
    for (const char* name : {"a", "b", "c"}) {
        test::writeFile(path(QString(name) + ".Vantrel"), name);
        block(name);
    }
    queue.enqueue({1, path("a.Vantrel"), path("a"), {}});
    queue.tick();
    queue.enqueue({2, path("b.Vantrel"), path("b"), {}});
    queue.enqueue({3, path("c.Vantrel"), path("c"), {}});
    queue.tick();
    // Queued again for the same work file: a new pair with fresh attempts.
    queue.enqueue({2, path("b.Vantrel"), path("b"), {}});
    // Re-enqueueing b replaced its old pair, and forgetting 3 drops c, so a and the fresh b
    // remain. a fails its third attempt on the next tick. b, restarted at zero, gives up two ticks
    // after that.
    queue.forget(3);
    EXPECT_EQ(queue.size(), 2);
    queue.tick();
    ASSERT_EQ(gaveUp.count(), 1);
    EXPECT_EQ(gaveUp.at(0).at(0).toInt(), 1);
    queue.tick();
    queue.tick();
    ASSERT_EQ(gaveUp.count(), 2);
    EXPECT_EQ(gaveUp.at(1).at(0).toInt(), 2);
    EXPECT_TRUE(queue.isEmpty());
}

TEST_F(RenameLater, AListenerMayQueueAgainWhileHearingAResult) {
    test::writeFile(path("a.Vantrel"), "a");
    test::writeFile(path("b.Vantrel"), "b");
    queue.enqueue({1, path("a.Vantrel"), path("a"), {}});
    // This enqueues from inside the renamed handler, during tick(). b is not tried in that same
    // tick, so one entry is left for the next.
    QObject::connect(&queue, &RenameLaterQueue::renamed, [&](int uniId, const QString&) {
        if (uniId == 1) queue.enqueue({2, path("b.Vantrel"), path("b"), {}});
    });
    queue.tick();
    EXPECT_EQ(queue.size(), 1);
    queue.tick();
    EXPECT_EQ(renamed.count(), 2);
    EXPECT_EQ(test::readFile(path("b")), "b");
}

}  // namespace
}  // namespace vantrel
