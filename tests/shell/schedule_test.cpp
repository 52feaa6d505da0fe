// Schedules and the times of day: when each mode comes due, how the minutes of the wall clock
// pass (summer time, a clock set back, a suspended machine), and what starts or ends then.

#include <gtest/gtest.h>
#include <time.h>

#include <QSignalSpy>

#include "common/ole_date.h"
#include "queue_fixture.h"
#include "shell/schedule_rules.h"
#include "shell/wall_minute.h"
#include "support/scoped_environment.h"

namespace vantrel {
namespace {

using test::QueueFixture;

QDateTime at(int y, int mo, int d, int h, int mi) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

double timeOfDay(int h, int mi) {
    return (h * 60 + mi) / 1440.0;
}

TEST(ScheduleRules, EachModeComesDueAtItsLatestMinute) {
    // Now: Tuesday 5 March 2024, 09:00.
    const WallMinute now = toWallMinute(at(2024, 3, 5, 9, 0));
    const struct {
        int mode;
        int hour, minute, weekday, day, month;
        std::optional<QDateTime> due;
        bool start;
    } cases[] = {
        {ScheduleMode::kDaily, 8, 30, 0, 0, 0, at(2024, 3, 5, 8, 30), true},
        {ScheduleMode::kDaily, 9, 30, 0, 0, 0, at(2024, 3, 4, 9, 30), true},
        {ScheduleMode::kDaily, 9, 0, 0, 0, 0, at(2024, 3, 5, 9, 0), true},
        // Weekdays count from Sunday (1) to Saturday (7).
        {ScheduleMode::kWeekly, 10, 0, 1, 0, 0, at(2024, 3, 3, 10, 0), true},
        {ScheduleMode::kWeekly, 8, 0, 3, 0, 0, at(2024, 3, 5, 8, 0), true},
        {ScheduleMode::kWeekly, 10, 0, 3, 0, 0, at(2024, 2, 27, 10, 0), true},
        {ScheduleMode::kWeekly, 10, 0, 8, 0, 0, std::nullopt, false},
        // February has no 31st: the last one was in January.
        {ScheduleMode::kMonthly, 10, 0, 0, 31, 0, at(2024, 1, 31, 10, 0), true},
        {ScheduleMode::kMonthly, 8, 0, 0, 5, 0, at(2024, 3, 5, 8, 0), true},
        {ScheduleMode::kMonthly, 8, 0, 0, 32, 0, std::nullopt, false},
        {ScheduleMode::kYearly, 10, 0, 0, 29, 2, at(2024, 2, 29, 10, 0), true},
        {ScheduleMode::kYearly, 10, 0, 0, 6, 3, at(2023, 3, 6, 10, 0), true},
        {ScheduleMode::kYearly, 10, 0, 0, 30, 2, std::nullopt, false},
        // Once: due at the time every day; it starts only on its day.
        {ScheduleMode::kOnce, 8, 15, 0, 5, 3, at(2024, 3, 5, 8, 15), true},
        {ScheduleMode::kOnce, 8, 15, 0, 6, 3, at(2024, 3, 5, 8, 15), false},
        {ScheduleMode::kInterval, 1, 0, 0, 0, 0, std::nullopt, false},
    };
    for (const auto& c : cases) {
        TDClass job;
        job.SchedMode = static_cast<qint16>(c.mode);
        job.SchedTime = 45000 + timeOfDay(c.hour, c.minute);
        job.SchedWeekday = static_cast<qint16>(c.weekday);
        job.SchedDay = static_cast<qint16>(c.day);
        job.SchedMonth = static_cast<qint16>(c.month);
        const std::optional<ScheduleDue> due = lastScheduleDue(job, now);
        const QString name = QStringLiteral("mode %1 %2:%3").arg(c.mode).arg(c.hour).arg(c.minute);
        ASSERT_EQ(due.has_value(), c.due.has_value()) << name.toStdString();
        if (!due) continue;
        EXPECT_EQ(due->at, toWallMinute(*c.due)) << name.toStdString();
        EXPECT_EQ(due->start, c.start) << name.toStdString();
    }
}

TEST(ScheduleRules, TimesOfDayReadAsTheyArePrinted) {
    EXPECT_EQ(minuteOfDay(45000 + timeOfDay(10, 15)), 615);
    // 10:15 stored a hair short of it is still 10:15.
    EXPECT_EQ(minuteOfDay(45000 + timeOfDay(10, 15) - 1e-10), 615);
    EXPECT_EQ(minuteOfDay(45000 + timeOfDay(23, 59)), 1439);
    EXPECT_EQ(minuteOfDay(0), 0);
}

TEST(WallMinuteTracker, EveryMinutePassesOnce) {
    WallMinuteTracker tracker;
    const auto step = [&](const QDateTime& time) { return tracker.advance(time); };
    auto first = step(at(2024, 3, 5, 9, 0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->upTo - first->after, 1);  // the current minute counts at the start
    EXPECT_FALSE(step(at(2024, 3, 5, 9, 0).addSecs(59)));
    auto next = step(at(2024, 3, 5, 9, 1));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->upTo - next->after, 1);
    // A suspended machine wakes three hours later: every minute in between passes at once.
    auto jump = step(at(2024, 3, 5, 12, 1));
    ASSERT_TRUE(jump);
    EXPECT_EQ(jump->upTo - jump->after, 180);
    // The clock goes back an hour (summer time ends): nothing passes until it is past 12:01.
    EXPECT_FALSE(step(at(2024, 3, 5, 11, 1)));
    EXPECT_FALSE(step(at(2024, 3, 5, 12, 1)));
    auto again = step(at(2024, 3, 5, 12, 2));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->after, toWallMinute(at(2024, 3, 5, 12, 1)));
    // Set back by a day: that is the new time.
    EXPECT_FALSE(step(at(2024, 3, 4, 12, 2)));
    auto fresh = step(at(2024, 3, 4, 12, 3));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->upTo - fresh->after, 1);
    EXPECT_TRUE(step(at(2024, 3, 5, 0, 0))->dateChanged);
}

// A zone with summer time for the whole test (the wall clock is local time).
class InBerlin {
public:
    InBerlin() : tz_("TZ", "Europe/Berlin") { tzset(); }
    ~InBerlin() { tzset(); }
    static bool available() {
        return QDateTime(QDate(2024, 7, 1), QTime(12, 0)).offsetFromUtc() == 7200;
    }

private:
    test::ScopedEnvironment tz_;
};

class ScheduleTest : public QueueFixture {
protected:
    // A job that fails at once: every start is a new connection of its server, and it never
    // stays running, so a second start would show.
    TDClass* scheduled(int mode, double time) {
        TDClass* job = add("scheduled", Server::kRefusing);
        job->SetSchedule(true);
        job->SchedMode = static_cast<qint16>(mode);
        job->SchedTime = time;
        return job;
    }
    int starts(TDClass* job) { return static_cast<int>(servers[job]->workers.size()); }
    // Walks the clocks minute by minute from `from` for `minutes` minutes of real time.
    void walk(const QDateTime& from, int minutes) {
        clock.setWall(from);
        for (int i = 0; i <= minutes; ++i) {
            manager->tick();
            clock.advance(60000);
        }
        settle();
    }
};

TEST_F(ScheduleTest, TheEndOfSummerTimeDoesNotStartADailyScheduleTwice) {
    InBerlin zone;
    if (!InBerlin::available()) GTEST_SKIP() << "no time zone data";
    // 27 October 2024: 03:00 summer time becomes 02:00 winter time; 02:30 comes twice.
    TDClass* job = scheduled(ScheduleMode::kDaily, timeOfDay(2, 30));
    walk(at(2024, 10, 27, 1, 50), 120);
    EXPECT_EQ(starts(job), 1);
}

TEST_F(ScheduleTest, TheStartOfSummerTimeStartsAScheduleInTheSkippedHourOnce) {
    InBerlin zone;
    if (!InBerlin::available()) GTEST_SKIP() << "no time zone data";
    // 31 March 2024: 02:00 becomes 03:00; 02:30 never shows on the clock.
    TDClass* job = scheduled(ScheduleMode::kDaily, timeOfDay(2, 30));
    walk(at(2024, 3, 31, 1, 50), 30);
    EXPECT_EQ(starts(job), 1);
    EXPECT_GE(clock.wall.time(), QTime(3, 0));
}

TEST_F(ScheduleTest, AStalledClockCatchesUpAStartOnceButNotAnExit) {
    QSignalSpy closes(manager.get(), &DownloadManager::closeRequested);
    TDClass* job = scheduled(ScheduleMode::kDaily, timeOfDay(10, 15));
    settings.ExitAtEnabled = true;
    settings.ExitAt = 45000 + timeOfDay(10, 20);
    publish();
    clock.setWall(at(2024, 3, 5, 10, 0));
    manager->tick();
    // Suspended at 10:00, awake at 13:00: the start comes late; the exit time is long gone.
    clock.setWall(at(2024, 3, 5, 13, 0));
    manager->tick();
    manager->tick();
    settle();
    EXPECT_EQ(starts(job), 1);
    EXPECT_EQ(closes.size(), 0);

    // Within two minutes of its time the exit still comes, once.
    settings.ExitAt = 45000 + timeOfDay(13, 1);
    publish();
    clock.setWall(at(2024, 3, 5, 13, 3));
    manager->tick();
    clock.setWall(at(2024, 3, 5, 13, 4));
    manager->tick();
    EXPECT_EQ(closes.size(), 1);
}

TEST_F(ScheduleTest, AOnceScheduleNotForTodayIsClearedUnstarted) {
    TDClass* job = scheduled(ScheduleMode::kOnce, timeOfDay(10, 15));
    job->SchedDay = 6;
    job->SchedMonth = 3;
    walk(at(2024, 3, 5, 10, 10), 10);
    EXPECT_EQ(starts(job), 0);
    EXPECT_FALSE(job->Schedule());
    EXPECT_EQ(job->DownloadPriority(), Priority::kNormal);

    TDClass* today = scheduled(ScheduleMode::kOnce, timeOfDay(10, 30));
    today->SchedDay = 5;
    today->SchedMonth = 3;
    walk(at(2024, 3, 5, 10, 25), 10);
    EXPECT_EQ(starts(today), 1);
    EXPECT_FALSE(today->Schedule());
}

TEST_F(ScheduleTest, ScheduledStartsDoNotWaitForAFreePlace) {
    settings.MaximumActiveDownloads = 1;
    publish();
    add("running");
    manager->startAllowed();
    TDClass* job = add("interval", Server::kSilent);
    job->SetSchedule(true);
    job->SchedMode = ScheduleMode::kInterval;
    job->SchedTime = 1.0 / 24;  // an hour
    walk(at(2024, 3, 5, 10, 0), 2);
    EXPECT_EQ(running(), QStringList({"running", "interval"}));
    // It runs again once an hour has passed since its last start.
    manager->stopSelected({job});
    settle();
    job->StatusKind = JobStatus::kIdle;
    job->LastStartTime = oleFromDateTime(clock.wall);
    walk(clock.wall, 30);
    EXPECT_FALSE(job->Running());
    walk(clock.wall, 31);
    EXPECT_TRUE(job->Running());
}

}  // namespace
}  // namespace vantrel
