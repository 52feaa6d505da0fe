#pragma once

#include <QString>
#include <vector>

namespace vantrel {

// The event log lines of one download: each "connection: text" with its code (0 plain, 1 and
// 2 protocol traffic, 78 stopped by the user, 79 an error). It holds at most `limit` lines
// (LogLimit); when full, a new line pushes out the oldest in constant time. How wide a line
// is on screen is the view's business.
class TLogStrings {
public:
    struct Line {
        QString text;
        int code = 0;
    };

    explicit TLogStrings(int limit = 10000) : limit_(std::max(limit, 1)) {}

    // A smaller limit drops the oldest lines at once.
    void setLimit(int limit);
    int limit() const { return limit_; }

    void append(QString text, int code);
    void clear();

    int count() const { return static_cast<int>(lines_.size()); }
    bool isEmpty() const { return lines_.empty(); }
    // Line 0 is the oldest kept.
    const Line& at(int index) const { return lines_[(head_ + index) % lines_.size()]; }

private:
    void dropOldest(int n);

    std::vector<Line> lines_;  // a ring once full: head_ is the oldest
    size_t head_ = 0;
    int limit_;
};

}  // namespace vantrel
