// The priority and queue commands: the ladder Do Not Load, Normal, the end of the queue ... the
// first in the queue, the fixed priorities, and the switch between the two modes.

#include "shell/download_queue.h"

#include <gtest/gtest.h>

#include <deque>

#include "common/settings_record.h"
#include "engine/download_job.h"
#include "engine/job_list.h"

namespace vantrel {
namespace {

using Command = DownloadQueue::Command;

class DownloadQueueTest : public ::testing::Test {
protected:
    ~DownloadQueueTest() override {
        for (TDClass& job : jobs)
            list.Remove(&job);
    }

    // Jobs "a", "b", ... with the priorities given; negative ones form the queue.
    void make(std::initializer_list<int> priorities) {
        for (const int priority : priorities) {
            TDClass& job = jobs.emplace_back();
            job.FName = QString(QChar(static_cast<char16_t>(u'a' + jobs.size() - 1)));
            job.SetPriority(priority);
            list.Add(&job);
        }
        queue.rebuild(list);
    }
    TDClass* job(char name) { return &jobs.at(static_cast<size_t>(name - 'a')); }
    QList<TDClass*> pick(const char* names) {
        QList<TDClass*> picked;
        for (const char* n = names; *n; ++n)
            picked << job(*n);
        return picked;
    }
    // The queue's order and every other job's priority, e.g. "ba|c2 d0".
    QString state() {
        QString text;
        for (const TDClass* queued : queue.jobs())
            text += queued->FName;
        text += '|';
        for (const TDClass& j : jobs) {
            if (queue.contains(&j)) continue;
            text += j.FName + QString::number(j.DownloadPriority()) + ' ';
        }
        // The numbers are dense: the i-th has -(i + 1).
        for (int i = 0; i < queue.size(); ++i)
            EXPECT_EQ(queue.jobs().at(i)->DownloadPriority(), -(i + 1));
        return text.trimmed();
    }

    std::deque<TDClass> jobs;
    TPrjItems list;
    DownloadQueue queue;
};

TEST_F(DownloadQueueTest, TheQueueLadder) {
    const struct {
        std::initializer_list<int> priorities;
        const char* selected;
        Command command;
        bool ctrl;
        const char* after;
    } cases[] = {
        // Up: Do Not Load -> Normal -> the end of the queue -> one place up; the first stays.
        {{-1, -2, 2, 0}, "d", Command::kIncrease, false, "ab|c2 d2"},
        {{-1, -2, 2, 0}, "c", Command::kIncrease, false, "abc|d0"},
        {{-1, -2, -3}, "c", Command::kIncrease, false, "acb|"},
        {{-1, -2, -3}, "a", Command::kIncrease, false, "abc|"},
        // Several keep their order: a block moves as one, and one at the top holds it.
        {{-1, -2, -3, -4}, "bd", Command::kIncrease, false, "badc|"},
        {{-1, -2, -3, -4}, "cd", Command::kIncrease, false, "acdb|"},
        {{-1, -2, -3, -4}, "abd", Command::kIncrease, false, "abdc|"},
        // Down: one place down; the last leaves the queue as Normal; Normal -> Do Not Load.
        {{-1, -2, -3}, "a", Command::kDecrease, false, "bac|"},
        {{-1, -2, -3}, "c", Command::kDecrease, false, "ab|c2"},
        {{-1, -2, -3, 2}, "d", Command::kDecrease, false, "abc|d0"},
        {{-1, -2, -3, -4}, "ab", Command::kDecrease, false, "cabd|"},
        {{-1, -2, 0}, "c", Command::kDecrease, false, "ab|c0"},
        // Ctrl: to the top of the queue in order; out of the queue.
        {{-1, -2, -3, 2}, "dc", Command::kIncrease, true, "cdab|"},
        {{-1, -2, -3, 2}, "bd", Command::kDecrease, true, "ac|b2 d0"},
        // Set Normal and Set Paused take jobs out of the queue.
        {{-1, -2, -3}, "b", Command::kSetNormal, false, "ac|b2"},
        {{-1, -2, -3}, "a", Command::kSetPaused, false, "bc|a0"},
    };
    for (const auto& c : cases) {
        // The queue lets go of the last case's jobs before they are destroyed.
        queue.clear(Priority::kNormal);
        for (TDClass& j : jobs)
            list.Remove(&j);
        jobs.clear();
        make(c.priorities);
        queue.ChangePriority(pick(c.selected), c.command, c.ctrl, true);
        EXPECT_EQ(state(), c.after)
            << c.selected << " command " << int(c.command) << " ctrl " << c.ctrl;
    }
}

TEST_F(DownloadQueueTest, ThePriorityCommands) {
    const struct {
        int before;
        Command command;
        bool ctrl;
        int after;
    } cases[] = {
        {2, Command::kHigh, false, 4},      {2, Command::kMedium, false, 3},
        {4, Command::kNormal, false, 2},    {2, Command::kLow, false, 1},
        {2, Command::kDoNotLoad, false, 0}, {3, Command::kIncrease, false, 4},
        {4, Command::kIncrease, false, 4},  {0, Command::kDecrease, false, 0},
        {1, Command::kIncrease, true, 4},   {4, Command::kDecrease, true, 2},
        {0, Command::kDecrease, true, 2},   {3, Command::kSetPaused, false, 0},
    };
    for (const auto& c : cases) {
        TDClass one;
        one.SetPriority(c.before);
        queue.ChangePriority({&one}, c.command, c.ctrl, false);
        EXPECT_EQ(one.DownloadPriority(), c.after)
            << c.before << " command " << int(c.command) << " ctrl " << c.ctrl;
    }
}

TEST_F(DownloadQueueTest, ACommandUnschedulesAndMakesAStoppedJobStartableAgain) {
    make({2, 2, 2});
    job('a')->SetSchedule(true);
    job('b')->StatusKind = JobStatus::kUserStopped;
    // A paused job that ended by itself with nothing left to write stays as it is.
    job('c')->StatusKind = JobStatus::kEnded;
    job('c')->Paused = true;
    queue.ChangePriority(pick("abc"), Command::kLow, false, false);
    EXPECT_FALSE(job('a')->Schedule());
    EXPECT_EQ(job('a')->DownloadPriority(), 1);
    EXPECT_EQ(job('b')->StatusKind, JobStatus::kIdle);
    EXPECT_TRUE(job('b')->Eligible());
    EXPECT_EQ(job('c')->StatusKind, JobStatus::kEnded);
}

TEST_F(DownloadQueueTest, SwitchingTheModeConvertsPrioritiesAndPositions) {
    // To the queue: High ones, then Medium ones, in list order; Low becomes Normal.
    make({3, 4, 1, 2, 4, 0});
    job('e')->Deleted = true;
    queue.convertPrioritiesToQueue(list);
    EXPECT_EQ(state(), "ba|c2 d2 e4 f0");
    // Back: every queued job is High.
    queue.convertQueueToPriorities();
    EXPECT_EQ(state(), "|a4 b4 c2 d2 e4 f0");
}

TEST_F(DownloadQueueTest, TheSavedListGivesBackTheQueueInItsOrder) {
    // Positions as an older or hand-edited list may leave them: gaps and ties.
    make({-5, 2, -2, -9, -2});
    EXPECT_EQ(state(), "cead|b2");
}

}  // namespace
}  // namespace vantrel
