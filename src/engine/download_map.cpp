/*
 * Keeps a set of byte ranges as a sorted vector of disjoint items, with a running total of their
 * lengths. Add finds every item that overlaps or touches the new range with two binary searches
 * and adjusts total_ by the difference; Invert rebuilds the vector and recounts. Every lookup goes
 * through itemAtOrAfter, which relies on items staying sorted and disjoint.
 */
#include "engine/download_map.h"

#include <algorithm>
#include <limits>

namespace vantrel {

void TMapClass::Clear() {
    items_.clear();
    total_ = 0;
}

void TMapClass::Add(qint64 length, qint64 first) {
    constexpr qint64 kLimit = std::numeric_limits<qint64>::max();
    if (length <= 0) return;
    // The end saturates instead of overflowing: first = max - 10 with length 20 gives end = max.
    const qint64 end = first > kLimit - length ? kLimit : first + length;
    // A range wholly below 0 adds nothing. One that crosses 0 is cut to start at 0, so first -5
    // with length 10 stores [0,5).
    if (end <= 0) return;
    first = std::max<qint64>(first, 0);

    // Every item that overlaps or touches [first, end) becomes part of one item: those from
    // the first whose end reaches `first` up to the last that starts by `end`.
    const auto begin =
        std::lower_bound(items_.begin(), items_.end(), first,
                         [](const TMapItem& item, qint64 position) { return item.end < position; });
    const auto stop = std::upper_bound(
        begin, items_.end(), end,
        [](qint64 position, const TMapItem& item) { return position < item.first; });
    // No item overlaps or touches the range, and inserting at begin keeps the order.
    if (begin == stop) {
        items_.insert(begin, TMapItem{first, end});
        total_ += end - first;
        return;
    }
    // Example: items [0,10) and [20,30), then Add(10, 10). begin is [0,10) because its end reaches
    // 10, stop lies past [20,30) because it starts at 20, and the merge gives [0,30) with a total
    // of 30.
    const TMapItem merged{std::min(first, begin->first), std::max(end, std::prev(stop)->end)};
    for (auto it = begin; it != stop; ++it)
        total_ -= it->length();
    total_ += merged.length();
    *begin = merged;
    items_.erase(std::next(begin), stop);
}

// Example: items [2,5) and [8,12) with size 10 give [0,2) and [5,8). Items at or past size stop
// the scan, and the last gap starts at the end of the item before it.
void TMapClass::Invert(qint64 size) {
    std::vector<TMapItem> gaps;
    qint64 position = 0;
    for (const TMapItem& item : items_) {
        if (item.first >= size) break;
        if (item.first > position) gaps.push_back({position, item.first});
        position = item.end;
    }
    if (position < size) gaps.push_back({position, size});
    items_ = std::move(gaps);
    recount();
}

std::vector<TMapItem>::const_iterator TMapClass::itemAtOrAfter(qint64 position) const {
    // Items are disjoint and sorted, so their ends are sorted too.
    return std::upper_bound(items_.begin(), items_.end(), position,
                            [](qint64 p, const TMapItem& item) { return p < item.end; });
}

qint64 TMapClass::NextReceived(qint64 position) const {
    const auto it = itemAtOrAfter(position);
    if (it == items_.end()) return -1;
    return std::max(position, it->first);
}

qint64 TMapClass::FirstMissing(qint64 position) const {
    const auto it = itemAtOrAfter(position);
    // Items never touch, so an item's end is always missing. With item [10,20), position 15 gives
    // 20 and position 25 gives 25.
    return it != items_.end() && it->contains(position) ? it->end : position;
}

// Example: with item [0,10), Classify(5,9) is kReceived and Classify(5,15) is kFirstOnly, whether
// or not 15 lies in another item.
TMapClass::Coverage TMapClass::Classify(qint64 first, qint64 last) const {
    const auto atFirst = itemAtOrAfter(first);
    if (atFirst != items_.end() && atFirst->contains(first))
        return atFirst->contains(last) ? kReceived : kFirstOnly;
    const auto atLast = itemAtOrAfter(last);
    return atLast != items_.end() && atLast->contains(last) ? kLastOnly : kNone;
}

void TMapClass::CopyFrom(const TMapClass& map) {
    // Copying a map onto itself changes nothing and is skipped. Otherwise each item goes through
    // Add, which merges it with the items already held.
    if (&map == this) return;
    for (const TMapItem& item : map.items_)
        Add(item.length(), item.first);
}

void TMapClass::recount() {
    total_ = 0;
    for (const TMapItem& item : items_)
        total_ += item.length();
}

}  // namespace vantrel
