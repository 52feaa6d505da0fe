/*
 * Keeps a ring of per-second byte counts: sample() overwrites the oldest slot, average() is the
 * mean of the filled slots, and secondsLeft() divides the remaining bytes by that mean.
 */
#include "engine/speed_meter.h"

#include <algorithm>

namespace vantrel {

void SpeedMeter::reset() {
    *this = SpeedMeter();
}

void SpeedMeter::sample(qint64 bytes, qint64 elapsedMs) {
    newest_ = (newest_ + 1) % kSamples;
    // A late tick spreads its bytes over the time that really passed.
    samples_[newest_] = elapsedMs > 1000 ? bytes * 1000 / elapsedMs : bytes;
    count_ = std::min(count_ + 1, kSamples);
}

qint64 SpeedMeter::average() const {
    if (count_ == 0) return -1;
    qint64 sum = 0;
    for (int i = 0; i < count_; ++i)
        sum += samples_[(newest_ - i + kSamples) % kSamples];
    return sum / count_;
}

qint64 SpeedMeter::secondsLeft(qint64 remainingBytes) const {
    const qint64 speed = average();
    // Rounded up: 1001 bytes left at 1000 bytes a second gives 2 seconds.
    return speed > 0 && remainingBytes >= 0 ? (remainingBytes + speed - 1) / speed : -1;
}

}  // namespace vantrel
