#pragma once

#include <QDate>
#include <QDateTime>
#include <optional>

namespace vantrel {

// A minute of the local wall clock as one number in calendar order: the day's Julian day
// number times 1440 plus the minute of the day. Schedules and the times of day the user sets
// are minutes of the wall clock; real time may pass them twice (the end of summer time) or
// not at all (its start, a suspended machine).
using WallMinute = qint64;

constexpr int kMinutesPerDay = 1440;

WallMinute toWallMinute(QDate date, int minuteOfDay);
WallMinute toWallMinute(const QDateTime& local);
QDate wallDate(WallMinute minute);
int wallMinuteOfDay(WallMinute minute);

// The minute of the day of a time stored as a day fraction (SchedTime, ExitAt, HangUpAt),
// as "HH:mm" prints it.
int minuteOfDay(double oleTime);

// When a time of day last came at or before `now`: today or yesterday.
WallMinute lastTimeOfDay(int minuteOfDay, WallMinute now);

// Which wall minutes each step of the tick has passed. Minutes are passed once: when the
// clock goes back (the end of summer time), nothing passes until it is past the latest
// minute seen again. A clock set back by more than a few hours is taken as the new time.
// A clock that jumps ahead (a suspend, a stalled program) passes every minute in between
// in one step.
class WallMinuteTracker {
public:
    struct Step {
        WallMinute after;  // the minutes after this one ...
        WallMinute upTo;   // ... up to this one, inclusive, have passed
        bool dateChanged = false;
    };

    // nullopt while no new minute has come. The first call passes the current minute.
    std::optional<Step> advance(const QDateTime& localNow);

private:
    std::optional<WallMinute> latest_;
};

}  // namespace vantrel
