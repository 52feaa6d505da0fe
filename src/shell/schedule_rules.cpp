#include "shell/schedule_rules.h"

#include "engine/download_job.h"

namespace vantrel {

namespace {

// SchedWeekday counts from Sunday (1) to Saturday (7); Qt from Monday (1) to Sunday (7).
int qtDayOfWeek(int schedWeekday) {
    return (schedWeekday + 5) % 7 + 1;
}

// The minute `minute` of `date`, when that date exists and the minute is not after `now`.
std::optional<WallMinute> passed(QDate date, int minute, WallMinute now) {
    if (!date.isValid()) return std::nullopt;
    const WallMinute at = toWallMinute(date, minute);
    return at <= now ? std::optional(at) : std::nullopt;
}

}  // namespace

std::optional<ScheduleDue> lastScheduleDue(const TDClass& job, WallMinute now) {
    const int minute = minuteOfDay(job.SchedTime);
    const QDate today = wallDate(now);
    switch (job.SchedMode) {
        case ScheduleMode::kOnce: {
            const WallMinute at = lastTimeOfDay(minute, now);
            const QDate day = wallDate(at);
            return ScheduleDue{at, day.day() == job.SchedDay && day.month() == job.SchedMonth};
        }
        case ScheduleMode::kDaily:
            return ScheduleDue{lastTimeOfDay(minute, now), true};
        case ScheduleMode::kWeekly: {
            if (job.SchedWeekday < 1 || job.SchedWeekday > 7) return std::nullopt;
            const int wanted = qtDayOfWeek(job.SchedWeekday);
            for (int back = 0; back <= 7; ++back) {
                const QDate day = today.addDays(-back);
                if (day.dayOfWeek() != wanted) continue;
                if (const auto at = passed(day, minute, now)) return ScheduleDue{*at, true};
            }
            return std::nullopt;
        }
        case ScheduleMode::kMonthly: {
            if (job.SchedDay < 1 || job.SchedDay > 31) return std::nullopt;
            // Every day from 1 to 31 is in at least one of any twelve months in a row.
            for (int back = 0; back <= 12; ++back) {
                const QDate month = QDate(today.year(), today.month(), 1).addMonths(-back);
                const QDate day(month.year(), month.month(), job.SchedDay);
                if (const auto at = passed(day, minute, now)) return ScheduleDue{*at, true};
            }
            return std::nullopt;
        }
        case ScheduleMode::kYearly: {
            // 29 February comes at least once in eight years.
            for (int back = 0; back <= 8; ++back) {
                const QDate day(today.year() - back, job.SchedMonth, job.SchedDay);
                if (const auto at = passed(day, minute, now)) return ScheduleDue{*at, true};
            }
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

bool intervalDue(const TDClass& job, double oleNow) {
    return job.LastStartTime < 0 || oleNow - job.LastStartTime >= job.SchedTime;
}

}  // namespace vantrel
