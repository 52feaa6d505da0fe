#pragma once

#include <optional>

#include "shell/wall_minute.h"

namespace vantrel {

class TDClass;

// The schedule modes of a download (SchedMode).
namespace ScheduleMode {
constexpr int kOnce = 0;      // once, at SchedTime on SchedDay of SchedMonth
constexpr int kDaily = 1;     // every day at SchedTime
constexpr int kWeekly = 2;    // every SchedWeekday (1 Sunday ... 7 Saturday) at SchedTime
constexpr int kMonthly = 3;   // every SchedDay of the month at SchedTime
constexpr int kYearly = 4;    // every SchedDay of SchedMonth at SchedTime
constexpr int kInterval = 5;  // when SchedTime (a span) has passed since the last start
}  // namespace ScheduleMode

struct ScheduleDue {
    WallMinute at = 0;  // the minute the schedule came due
    // False for a once-schedule whose day is not the day it came due: it is cleared
    // without starting.
    bool start = true;
};

// The latest minute at or before `now` at which a calendar schedule (modes 0 to 4) came
// due. nullopt for the interval mode and for a schedule that names no real day.
std::optional<ScheduleDue> lastScheduleDue(const TDClass& job, WallMinute now);

// The interval mode: the span has passed since the last start, or the job never started.
bool intervalDue(const TDClass& job, double oleNow);

}  // namespace vantrel
