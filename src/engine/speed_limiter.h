#pragma once

#include <QList>
#include <QPointer>
#include <functional>

#include "engine/read_limit.h"

namespace vantrel {

// The speed limit as a token bucket settled about once a second. Every read adds to
// PendingBytes; once they pass what the bucket holds (one second's worth of the limit, plus
// what has accrued since the last settlement on the monotonic clock), the connection that
// read stops reading and joins the throttled ones. Each settlement releases into
// TotalBytesRead the limit's worth of the time that really passed since the one before (at
// most two seconds' worth), and when less than twice the limit is left pending, the
// throttled connections read again. So the bytes read average the limit over real time,
// whatever the number of connections, even when the timer that settles runs late: on a busy
// machine a "second" often lasts 1.1-1.3 s, and a budget of one second's worth per
// settlement then falls short by as much.
//
// Without a limit it only counts: the bytes of each second, for the speed figures.
class SpeedLimiter : public ReadLimit {
public:
    // `monotonicMs`: milliseconds that never go back; none: the machine's steady clock.
    explicit SpeedLimiter(std::function<qint64()> monotonicMs = {});

    // Bytes per second; 0 or less: no limit.
    void setLimit(qint64 bytesPerSecond);
    qint64 limit() const { return limit_; }
    bool limited() const { return limit_ > 0; }

    qint64 allowance(qint64 wanted) const override;
    bool count(qint64 bytes) override;
    void waitForRoom(QObject* guard, std::function<bool()> resume) override;

    // The once-a-second settlement. `anyRunning` false releases everything pending. Returns
    // the bytes this settlement released (while the limit holds data back, the limit's worth
    // of the time since the settlement before).
    qint64 settle(bool anyRunning);

    qint64 PendingBytes() const { return pending_; }
    // Bytes released since the program started.
    qint64 TotalBytesRead() const { return total_; }
    // The limit holds data back: more is pending than a second may release.
    bool holdingBack() const { return limited() && pending_ >= limit_; }
    // Connections waiting for room (ThrottledConnections).
    int throttledCount() const { return static_cast<int>(throttled_.size()); }

private:
    struct Throttled {
        QPointer<QObject> guard;
        std::function<bool()> resume;
    };
    void resumeThrottled();
    qint64 sinceSettlementMs() const;
    // What PendingBytes may reach before a connection must wait.
    qint64 readCap() const;

    std::function<qint64()> clock_;
    qint64 settledAtMs_ = 0;
    qint64 limit_ = 0;
    qint64 pending_ = 0;
    qint64 total_ = 0;
    QList<Throttled> throttled_;
};

}  // namespace vantrel
