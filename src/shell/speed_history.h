#pragma once

#include <QtGlobal>
#include <deque>

namespace vantrel {

// The speed monitor's figures: the bytes of each second gathered into columns of
// SpeedInterval seconds each (the graph), the "Current speed" of the last column and the
// average since the program started.
class SpeedHistory {
public:
    // Columns kept for the graph: more than any monitor is wide.
    static constexpr size_t kMaxColumns = 4096;

    // One second's bytes. True when it closed a column.
    bool addSecond(qint64 bytes, int interval);

    // Bytes per second of each closed column, oldest first.
    const std::deque<qint64>& columns() const { return columns_; }
    // Bytes per second of the last closed column.
    qint64 currentSpeed() const { return columns_.empty() ? 0 : columns_.back(); }
    // Bytes per second over every second counted so far.
    qint64 averageSpeed() const { return seconds_ > 0 ? total_ / seconds_ : 0; }
    // Bytes counted since the program started ("Bytes read:").
    qint64 totalBytes() const { return total_; }

private:
    std::deque<qint64> columns_;
    qint64 columnBytes_ = 0;
    int columnSeconds_ = 0;
    qint64 total_ = 0;
    qint64 seconds_ = 0;
};

}  // namespace vantrel
