/*
 * Tests TMapClass, a set of byte ranges held as sorted, disjoint half-open items [first, end) with
 * a running Total. Each table test builds a map through mapOf and checks Items, Total, Classify,
 * NextReceived, FirstMissing, Invert or CopyFrom against expected values. The last test instead
 * fills a std::bitset from random ranges and asks the map and the bits the same questions. Add
 * takes the length before the first position, which is why mapOf passes range.length() and then
 * range.first.
 */
#include "engine/download_map.h"

#include <gtest/gtest.h>

#include <bitset>
#include <limits>
#include <random>

namespace vantrel {
namespace {

using Items = std::vector<TMapItem>;

// Replays the ranges as Add calls in table order, so cases whose result depends on what was added
// first, such as a shorter range at an existing first, run exactly as listed.
TMapClass mapOf(const Items& ranges) {
    TMapClass map;
    for (const TMapItem& range : ranges)
        map.Add(range.length(), range.first);
    return map;
}

TEST(DownloadMap, AddKeepsSortedDisjointItems) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    const struct {
        const char* what;
        Items added;  // each as [first, end)
        Items expected;
    } cases[] = {
        {"a range that ends where the next begins merges", {{10, 20}, {0, 10}}, {{0, 20}}},
        {"a range that begins where one ends merges", {{0, 10}, {10, 20}}, {{0, 20}}},
        {"a gap of one byte stays", {{0, 10}, {11, 20}}, {{0, 10}, {11, 20}}},
        {"out of order", {{30, 40}, {0, 5}, {10, 20}}, {{0, 5}, {10, 20}, {30, 40}}},
        {"a contained range adds nothing", {{0, 100}, {20, 30}}, {{0, 100}}},
        // Replacing the end of an item with the same first would forget received bytes.
        {"a shorter range at the same first keeps the longer", {{0, 100}, {0, 10}}, {{0, 100}}},
        {"a longer range at the same first extends", {{0, 10}, {0, 100}}, {{0, 100}}},
        {"an overlap merges", {{0, 50}, {40, 60}}, {{0, 60}}},
        {"a range bridging several items swallows them",
         {{0, 10}, {20, 30}, {40, 50}, {60, 70}, {5, 45}},
         {{0, 50}, {60, 70}}},
        {"a range covering all items replaces them", {{10, 20}, {30, 40}, {0, 100}}, {{0, 100}}},
        {"empty ranges are no items", {{5, 5}, {0, 10}, {10, 10}, {20, 20}}, {{0, 10}}},
        {"negative positions are cut off", {{-10, 5}, {-20, -10}}, {{0, 5}}},
        {"the end saturates", {{kMax - 5, kMax}, {10, kMax}}, {{10, kMax}}},
    };
    // Total is compared with the sum of the expected items, so a map whose items are right but
    // whose running total went wrong during merges or swallows still fails.
    for (const auto& c : cases) {
        const TMapClass map = mapOf(c.added);
        EXPECT_EQ(map.Items(), c.expected) << c.what;
        qint64 total = 0;
        for (const TMapItem& item : c.expected)
            total += item.length();
        EXPECT_EQ(map.Total(), total) << c.what;
    }

    // A negative length at 10, then a length of kMax from 1, whose end 1 + kMax overflows qint64:
    // the single resulting item ends at kMax, so the end is held at the largest value instead of
    // turning negative.
    TMapClass map;
    map.Add(-5, 10);
    map.Add(kMax, 1);  // first + length overflows
    EXPECT_EQ(map.Items(), (Items{{1, kMax}}));
}

// Classify takes an inclusive last byte while items end before `end`, so byte 100 is outside [0,
// 100). kFirstOnly means the first byte is received but not the whole range, kLastOnly that only
// the last one is, kNone that neither is.
TEST(DownloadMap, ClassifyTreatsTheEndAsOutside) {
    const TMapClass map = mapOf({{0, 100}, {200, 300}});
    const struct {
        qint64 first, last;
        TMapClass::Coverage expected;
    } cases[] = {
        {0, 99, TMapClass::kReceived},
        {50, 50, TMapClass::kReceived},
        // Byte 100 has not arrived: an inclusive end would call this range received and the
        // map would never fetch it.
        {50, 100, TMapClass::kFirstOnly},
        {100, 150, TMapClass::kNone},
        {100, 199, TMapClass::kNone},
        {150, 200, TMapClass::kLastOnly},
        {99, 200, TMapClass::kFirstOnly},  // a hole between two items
        {250, 300, TMapClass::kFirstOnly},
        {300, 400, TMapClass::kNone},
        {-10, 5, TMapClass::kLastOnly},
    };
    // The -10..5 case shows that positions below zero count as missing: byte -10 is not in any
    // item, byte 5 is in [0, 100), so the answer is kLastOnly.
    for (const auto& c : cases)
        EXPECT_EQ(map.Classify(c.first, c.last), c.expected) << c.first << ".." << c.last;
    // With no items, nothing is received, so any range is kNone.
    EXPECT_EQ(TMapClass().Classify(0, 10), TMapClass::kNone);
}

// NextReceived(p) is p when p lies in an item, else the first of the next item, else -1.
// FirstMissing(p) is p when p is in no item, else that item's end. For example, 25 lies in the
// gap, giving 30 and 25, while 15 gives 15 and 20.
TEST(DownloadMap, NextReceivedAndFirstMissing) {
    const TMapClass map = mapOf({{10, 20}, {30, 40}});
    const struct {
        qint64 position, nextReceived, firstMissing;
    } cases[] = {
        {0, 10, 0},       {10, 10, 20}, {15, 15, 20},
        {19, 19, 20},     {20, 30, 20},  // the end of an item is not in it
        {25, 30, 25},     {39, 39, 40}, {40, -1, 40},
        {1000, -1, 1000}, {-5, 10, -5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(map.NextReceived(c.position), c.nextReceived) << c.position;
        EXPECT_EQ(map.FirstMissing(c.position), c.firstMissing) << c.position;
    }
    // An empty map has no next received byte and every position is missing.
    EXPECT_EQ(TMapClass().NextReceived(0), -1);
    EXPECT_EQ(TMapClass().FirstMissing(7), 7);
}

// Invert(size) replaces the items with the gaps between them inside [0, size), dropping anything
// at or past size. For example, {40, 70} with size 50 keeps only the gap {0, 40}, and size 0
// leaves no items at all.
TEST(DownloadMap, InvertGivesTheGapsWithinTheSize) {
    const struct {
        const char* what;
        Items remaining;
        qint64 size;
        Items expected;
    } cases[] = {
        {"gaps before, between, after", {{10, 20}, {30, 40}}, 50, {{0, 10}, {20, 30}, {40, 50}}},
        {"nothing remaining: everything received", {}, 50, {{0, 50}}},
        {"everything remaining: nothing received", {{0, 50}}, 50, {}},
        {"ranges beyond the size are ignored", {{10, 20}, {60, 70}}, 50, {{0, 10}, {20, 50}}},
        {"a range reaching past the size", {{40, 70}}, 50, {{0, 40}}},
        {"a range at the very start", {{0, 10}}, 50, {{10, 50}}},
        {"no size", {{0, 10}}, 0, {}},
    };
    for (const auto& c : cases) {
        // The table lists what remains; after Invert the map should hold what was received, with
        // Total matching the new items.
        TMapClass map = mapOf(c.remaining);
        map.Invert(c.size);
        EXPECT_EQ(map.Items(), c.expected) << c.what;
        qint64 total = 0;
        for (const TMapItem& item : c.expected)
            total += item.length();
        EXPECT_EQ(map.Total(), total) << c.what;
    }
}

// CopyFrom adds each item of the other map with the usual merging, so {0, 10} and {10, 20} join
// into {0, 20}.
TEST(DownloadMap, CopyFromAddsEveryItem) {
    TMapClass map = mapOf({{0, 10}, {50, 60}});
    map.CopyFrom(mapOf({{10, 20}, {40, 45}}));
    EXPECT_EQ(map.Items(), (Items{{0, 20}, {40, 45}, {50, 60}}));
    // Copying the map into itself adds only ranges it already holds, so Total stays 20 + 5 + 10 =
    // 35.
    map.CopyFrom(map);
    EXPECT_EQ(map.Total(), 35);
    // Clear must reset the running Total as well as the items.
    map.Clear();
    EXPECT_TRUE(map.isEmpty());
    EXPECT_EQ(map.Total(), 0);
}

// Random ranges against a plain bit per byte: the map must agree with it on every question.
TEST(DownloadMap, AgreesWithABitPerByte) {
    constexpr int kSize = 256;
    // A fixed seed makes every round repeat identically, so a failing round can be rerun.
    std::mt19937 random(20240611);
    for (int round = 0; round < 200; ++round) {
        TMapClass map;
        std::bitset<kSize> bits;
        // Between 1 and 24 ranges are added each round.
        const int adds = 1 + int(random() % 24);
        for (int i = 0; i < adds; ++i) {
            const int first = int(random() % kSize);
            // The length lies in [0, min(39, kSize - first)], so first + length never passes kSize
            // and every bit index stays in range; zero lengths exercise empty adds.
            const int length = int(random() % std::min(40, kSize - first + 1));
            map.Add(length, first);
            for (int p = first; p < first + length; ++p)
                bits.set(size_t(p));
        }
        ASSERT_EQ(map.Total(), qint64(bits.count()));
        // Neighbouring items must be separated by at least one missing byte, since touching items
        // would have been merged into one.
        for (size_t i = 1; i < map.Items().size(); ++i)
            ASSERT_LT(map.Items()[i - 1].end, map.Items()[i].first) << "items touch or overlap";

        for (int p = 0; p < kSize; ++p) {
            // Brute-force answer: scan forward for the first set bit, or report -1 when none is
            // left before kSize.
            int next = p;
            while (next < kSize && !bits[size_t(next)])
                ++next;
            ASSERT_EQ(map.NextReceived(p), next < kSize ? next : -1) << p;
        }
        for (int i = 0; i < 100; ++i) {
            const int first = int(random() % kSize);
            // The last byte lies in [first, kSize - 1], so the inclusive range never leaves the
            // bitset.
            const int last = first + int(random() % (kSize - first));
            bool all = true;
            for (int p = first; p <= last; ++p)
                all = all && bits[size_t(p)];
            const TMapClass::Coverage coverage = map.Classify(first, last);
            ASSERT_EQ(coverage == TMapClass::kReceived, all) << first << ".." << last;
            ASSERT_EQ(coverage == TMapClass::kReceived || coverage == TMapClass::kFirstOnly,
                      bool(bits[size_t(first)]));
            // kLastOnly is only checked outside kReceived, because a fully received range also has
            // its last byte set.
            if (coverage != TMapClass::kReceived) {
                ASSERT_EQ(coverage == TMapClass::kLastOnly,
                          !bits[size_t(first)] && bits[size_t(last)]);
            }
        }

        // Every item lies inside [0, 256), so inverting twice within kSize must give back exactly
        // the original items.
        TMapClass inverted = map;
        inverted.Invert(kSize);
        ASSERT_EQ(inverted.Total(), qint64(kSize - bits.count()));
        inverted.Invert(kSize);
        ASSERT_EQ(inverted.Items(), map.Items());
    }
}

}  // namespace
}  // namespace vantrel
