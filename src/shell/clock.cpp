/*
 * Supplies the process-wide real clock: local wall time from QDateTime, and monotonic milliseconds
 * from a timer started the first time system() is called.
 */
#include "shell/clock.h"

#include <QElapsedTimer>

namespace vantrel {

namespace {

class SystemClock : public Clock {
public:
    SystemClock() { started_.start(); }
    QDateTime wallNow() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicMs() const override { return started_.elapsed(); }

private:
    QElapsedTimer started_;
};

}  // namespace

Clock& Clock::system() {
    static SystemClock clock;
    return clock;
}

}  // namespace vantrel
