#pragma once

#include <QList>
#include <QPointer>
#include <functional>

#include "engine/read_limit.h"

namespace vantrel {

// The speed limit as a budget settled once a second. Every read adds to PendingBytes; once
// they pass the limit, the connection that read stops reading and joins the throttled ones.
// Each second the limit's worth of PendingBytes is released into TotalBytesRead, and when
// less than twice the limit is left pending, the throttled connections read again. Over any
// stretch of seconds the bytes read therefore average the limit, whatever the number of
// connections.
//
// Without a limit it only counts: the bytes of each second, for the speed figures.
class SpeedLimiter : public ReadLimit {
public:
    // Bytes per second; 0 or less: no limit.
    void setLimit(qint64 bytesPerSecond);
    qint64 limit() const { return limit_; }
    bool limited() const { return limit_ > 0; }

    qint64 allowance(qint64 wanted) const override;
    bool count(qint64 bytes) override;
    void waitForRoom(QObject* guard, std::function<bool()> resume) override;

    // The once-a-second settlement. `anyRunning` false releases everything pending. Returns
    // the bytes this second released (the limit while the limit holds data back).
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

    qint64 limit_ = 0;
    qint64 pending_ = 0;
    qint64 total_ = 0;
    QList<Throttled> throttled_;
};

}  // namespace vantrel
