#pragma once

#include <QtGlobal>
#include <array>

namespace vantrel {

// The speed of a running download: a ring of the last 15 one-second samples; the shown speed
// is their mean.
class SpeedMeter {
public:
    static constexpr int kSamples = 15;

    void reset();
    // Bytes received since the previous sample, over `elapsedMs`.
    void sample(qint64 bytes, qint64 elapsedMs);

    // Bytes per second; -1 before the first sample.
    qint64 average() const;
    // Seconds until `remainingBytes` have arrived at the average speed; -1 when unknown.
    qint64 secondsLeft(qint64 remainingBytes) const;

private:
    std::array<qint64, kSamples> samples_{};
    int count_ = 0;
    int newest_ = -1;
};

}  // namespace vantrel
