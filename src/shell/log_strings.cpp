#include "shell/log_strings.h"

#include <algorithm>

namespace vantrel {

void TLogStrings::setLimit(int limit) {
    limit = std::max(limit, 1);
    if (limit == limit_) return;
    limit_ = limit;
    // Back to a plain list, oldest first, so that appends may grow it again.
    dropOldest(std::max(count() - limit_, 0));
}

void TLogStrings::append(QString text, int code) {
    if (count() < limit_) {
        // Not full: a plain list (head_ is 0).
        lines_.push_back({std::move(text), code});
        return;
    }
    lines_[head_] = {std::move(text), code};
    head_ = (head_ + 1) % lines_.size();
}

void TLogStrings::clear() {
    lines_.clear();
    head_ = 0;
}

void TLogStrings::dropOldest(int n) {
    std::rotate(lines_.begin(), lines_.begin() + static_cast<long>(head_), lines_.end());
    lines_.erase(lines_.begin(), lines_.begin() + n);
    head_ = 0;
}

}  // namespace vantrel
