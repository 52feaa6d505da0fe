#include "engine/speed_limiter.h"

#include <algorithm>
#include <chrono>

namespace vantrel {

namespace {

// A read that would start with no budget left still takes this much, so a connection that
// was resumed reads at least something and then waits again.
constexpr qint64 kSmallestRead = 4096;

// The bucket fills for one second past a settlement, and a late settlement releases at most
// two seconds' worth: a stall longer than that (a suspend) is not made up in one burst.
constexpr qint64 kBucketFillMs = 1000;
constexpr qint64 kLongestSettlementMs = 2000;

qint64 steadyClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

SpeedLimiter::SpeedLimiter(std::function<qint64()> monotonicMs)
    : clock_(monotonicMs ? std::move(monotonicMs) : steadyClockMs), settledAtMs_(clock_()) {}

void SpeedLimiter::setLimit(qint64 bytesPerSecond) {
    limit_ = std::max<qint64>(bytesPerSecond, 0);
    if (!limited()) resumeThrottled();
}

qint64 SpeedLimiter::allowance(qint64 wanted) const {
    if (!limited()) return wanted;
    return std::clamp(readCap() - pending_, std::min(kSmallestRead, wanted), wanted);
}

bool SpeedLimiter::count(qint64 bytes) {
    pending_ += bytes;
    return !limited() || pending_ <= readCap();
}

qint64 SpeedLimiter::sinceSettlementMs() const {
    return std::clamp<qint64>(clock_() - settledAtMs_, 0, kLongestSettlementMs);
}

qint64 SpeedLimiter::readCap() const {
    return limit_ + limit_ * std::min(sinceSettlementMs(), kBucketFillMs) / 1000;
}

void SpeedLimiter::waitForRoom(QObject* guard, std::function<bool()> resume) {
    throttled_.append({QPointer<QObject>(guard), std::move(resume)});
}

qint64 SpeedLimiter::settle(bool anyRunning) {
    qint64 released = pending_;
    if (limited()) released = std::min(pending_, limit_ * sinceSettlementMs() / 1000);
    settledAtMs_ = clock_();
    pending_ -= released;
    if (!anyRunning) {
        released += pending_;
        pending_ = 0;
    }
    total_ += released;
    if (!limited() || pending_ < 2 * limit_) resumeThrottled();
    return released;
}

void SpeedLimiter::resumeThrottled() {
    // A resume may count a read and throttle a connection again: work on the list as it was.
    QList<Throttled> waiting;
    waiting.swap(throttled_);
    for (Throttled& entry : waiting) {
        if (!entry.guard) continue;
        if (!entry.resume()) throttled_.append(std::move(entry));
    }
}

}  // namespace vantrel
