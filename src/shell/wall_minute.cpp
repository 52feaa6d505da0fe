/*
 * Converts local dates and times into WallMinute numbers and back, finds the last time a time of
 * day came, and tracks which minutes passed between ticks. advance keeps the latest minute seen in
 * latest_.
 */
#include "shell/wall_minute.h"

#include <cmath>

namespace vantrel {

namespace {

// Further back than any change of summer time: the user has set the clock.
constexpr WallMinute kClockSetBackMinutes = 180;

}  // namespace

WallMinute toWallMinute(QDate date, int minuteOfDay) {
    // For example, Julian day 2460000 at 10:15 gives 2460000 × 1440 + 615.
    return date.toJulianDay() * kMinutesPerDay + minuteOfDay;
}

WallMinute toWallMinute(const QDateTime& local) {
    const QTime time = local.time();
    return toWallMinute(local.date(), time.hour() * 60 + time.minute());
}

QDate wallDate(WallMinute minute) {
    return QDate::fromJulianDay(minute / kMinutesPerDay);
}

int wallMinuteOfDay(WallMinute minute) {
    return static_cast<int>(minute % kMinutesPerDay);
}

int minuteOfDay(double oleTime) {
    // Milliseconds first, as the time is printed: 10:15 stored as 10:14:59.99999 is 10:15.
    const double fraction = std::fabs(oleTime - std::trunc(oleTime));
    const qint64 ms = std::llround(fraction * 86400000.0);
    // Rounding to milliseconds before dividing turns a fraction just below a whole minute into
    // that minute. The modulo maps a value that rounds to 24:00 back to 0.
    return static_cast<int>(ms / 60000) % kMinutesPerDay;
}

WallMinute lastTimeOfDay(int minuteOfDay, WallMinute now) {
    const WallMinute today = now - wallMinuteOfDay(now) + minuteOfDay;
    // When today's occurrence is still ahead, the same minute yesterday is returned; exactly now
    // counts as today.
    return today <= now ? today : today - kMinutesPerDay;
}

std::optional<WallMinuteTracker::Step> WallMinuteTracker::advance(const QDateTime& localNow) {
    const WallMinute now = toWallMinute(localNow);
    if (!latest_) {
        latest_ = now;
        // The first call passes just the current minute, since after is one less than now.
        return Step{now - 1, now, true};
    }
    const WallMinute latest = *latest_;
    if (now > latest) {
        latest_ = now;
        return Step{latest, now, wallDate(latest) != wallDate(now)};
    }
    // A small step back leaves latest_ unchanged, so minutes repeated when summer time ends are
    // not passed twice. A step back of more than 180 minutes resets it to now.
    if (latest - now > kClockSetBackMinutes) latest_ = now;
    return std::nullopt;
}

}  // namespace vantrel
