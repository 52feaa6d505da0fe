#pragma once

#include <QtGlobal>
#include <vector>

namespace vantrel {

// One range of work-file positions: [first, end), the end exclusive.
struct TMapItem {
    qint64 first = 0;
    qint64 end = 0;

    qint64 length() const { return end - first; }
    bool contains(qint64 position) const { return first <= position && position < end; }
    friend bool operator==(const TMapItem&, const TMapItem&) = default;
};

// A set of byte ranges of the work file, kept as sorted, disjoint, non-touching items: two
// ranges that overlap or touch (one's end is the other's first) are always one item. While a
// job runs it holds the received ranges; the segment controller adds every block it hands to
// the writer, so adding a range that continues an item costs a binary search, not a re-sort.
// Positions below 0 belong to no file and are never stored.
class TMapClass {
public:
    // What Classify reports about a range [first, last] (both inclusive).
    enum Coverage {
        kReceived = 1,   // first and last lie in the same item
        kLastOnly = 2,   // only last lies in an item
        kNone = 3,       // neither does
        kFirstOnly = 4,  // first lies in an item that does not reach last
    };

    void Clear();
    // Adds [first, first + length) to the set; nothing for an empty or negative length.
    void Add(qint64 length, qint64 first);
    // Replaces the set by its complement within [0, size): turns the ranges still to fetch
    // into the ranges received.
    void Invert(qint64 size);
    qint64 Total() const { return total_; }
    // The position itself when it lies in an item, else the first position of the first item
    // beyond it; -1 when there is none.
    qint64 NextReceived(qint64 position) const;
    // The first position at or after `position` that no item holds.
    qint64 FirstMissing(qint64 position) const;
    Coverage Classify(qint64 first, qint64 last) const;
    void CopyFrom(const TMapClass& map);

    const std::vector<TMapItem>& Items() const { return items_; }
    bool isEmpty() const { return items_.empty(); }

private:
    // The first item whose end lies beyond `position`: the one holding it, or the next one.
    std::vector<TMapItem>::const_iterator itemAtOrAfter(qint64 position) const;
    void recount();

    std::vector<TMapItem> items_;
    qint64 total_ = 0;
};

}  // namespace vantrel
