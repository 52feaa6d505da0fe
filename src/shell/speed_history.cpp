/*
 * Gathers each second's byte count into averaged graph columns and keeps running totals for the
 * average speed.
 */
#include "shell/speed_history.h"

#include <algorithm>

namespace vantrel {

bool SpeedHistory::addSecond(qint64 bytes, int interval) {
    total_ += bytes;
    ++seconds_;
    columnBytes_ += bytes;
    // An interval below 1 counts as 1. With interval 3, the third call closes a column holding the
    // mean of the three seconds.
    if (++columnSeconds_ < std::max(interval, 1)) return false;
    columns_.push_back(columnBytes_ / columnSeconds_);
    if (columns_.size() > kMaxColumns) columns_.pop_front();
    columnBytes_ = 0;
    columnSeconds_ = 0;
    return true;
}

}  // namespace vantrel
