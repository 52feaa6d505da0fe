#pragma once

#include <QtGlobal>
#include <algorithm>

namespace vantrel {

// When the download list is saved after changes: a second after the last change, so that a
// burst of changes is saved once, but never later than ten seconds after the first change
// not yet saved, so that a steady stream of changes (a running download renames, sizes,
// progress) still reaches the disk. Times are of the monotonic clock.
class SaveDeadline {
public:
    static constexpr qint64 kQuietMs = 1000;
    static constexpr qint64 kLatestMs = 10000;

    void changed(qint64 nowMs) {
        if (firstChangeMs_ < 0) firstChangeMs_ = nowMs;
        dueMs_ = std::min(nowMs + kQuietMs, firstChangeMs_ + kLatestMs);
    }
    bool pending() const { return firstChangeMs_ >= 0; }
    bool due(qint64 nowMs) const { return pending() && nowMs >= dueMs_; }
    void saved() { firstChangeMs_ = dueMs_ = -1; }

private:
    qint64 firstChangeMs_ = -1;
    qint64 dueMs_ = -1;
};

}  // namespace vantrel
