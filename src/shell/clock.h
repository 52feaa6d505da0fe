#pragma once

#include <QDateTime>

namespace vantrel {

// Where the core reads the time: the wall clock (local time) for schedules and the times of
// day the user sets, and a monotonic clock for delays, which the wall clock's jumps (a
// suspend, a change of the time zone or of summer time) must not stretch or shorten. Tests
// give a clock they move by hand.
class Clock {
public:
    virtual ~Clock() = default;

    virtual QDateTime wallNow() const = 0;
    // Milliseconds since an arbitrary start, never going back.
    virtual qint64 monotonicMs() const = 0;

    // The machine's clock.
    static Clock& system();
};

}  // namespace vantrel
