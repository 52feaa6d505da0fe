#pragma once

#include "shell/clock.h"

namespace vantrel::test {

// A clock that moves only when the test moves it. The wall clock is local time: a test that
// cares about summer time sets TZ first (ScopedTimeZone).
class FakeClock : public Clock {
public:
    QDateTime wall{QDate(2024, 3, 5), QTime(9, 0)};
    qint64 monotonic = 1000000;

    QDateTime wallNow() const override { return wall; }
    qint64 monotonicMs() const override { return monotonic; }

    // Real time passes: both clocks move on.
    void advance(qint64 ms) {
        monotonic += ms;
        wall = wall.addMSecs(ms);
    }
    // The wall clock alone jumps (a suspend, a change of the time).
    void setWall(const QDateTime& time) { wall = time; }
};

}  // namespace vantrel::test
