#include "archive/selection_plan.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using Plan = QList<PlannedConnection>;

TEST(SelectionPlan, MeanIsRoundedToTheNearest) {
    EXPECT_EQ(SelectionPlan::mean(10, 4), 2);  // a tie goes to the even number
    EXPECT_EQ(SelectionPlan::mean(11, 4), 3);
    EXPECT_EQ(SelectionPlan::mean(9, 4), 2);
    EXPECT_EQ(SelectionPlan::mean(12, 0), 12);
}

TEST(SelectionPlan, LongRangesAreSplitShortOnesKeptWhole) {
    const qint64 minHelp = 100;
    const qint64 mean = 1000;
    struct Case {
        const char* what;
        qint64 length;
        Plan expected;
    };
    const Case cases[] = {
        {"one mean", 1000, {{5000, 5999, 5000}}},
        {"1.4 means", 1400, {{5000, 6399, 5000}}},
        {"1.5 means: two", 1500, {{5000, 5750, 5000}, {5751, 6499, 5000}}},
        {"2.5 means: a tie goes to the even two", 2500, {{5000, 6250, 5000}, {6251, 7499, 5000}}},
        {"3.5 means: a tie goes to the even four",
         3500,
         {{5000, 5875, 5000}, {5876, 6751, 5000}, {6752, 7627, 5000}, {7628, 8499, 5000}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectionPlan::plan({}, {{5000, c.length}}, 0, mean, minHelp), c.expected)
            << c.what;
    // Below the least helper size nothing is split, whatever the mean.
    EXPECT_EQ(SelectionPlan::plan({}, {{0, 90}}, 0, 10, minHelp).size(), 1);
}

TEST(SelectionPlan, PicksAreLaidOneAfterAnotherOtherItemsStay) {
    const Plan plan = SelectionPlan::plan({{0, 50}, {80, 20}}, {{900, 10}, {300, 30}, {0, 0}}, 100,
                                          1000, 1 << 20);
    const Plan expected = {{0, 49, 0}, {80, 99, 0}, {900, 909, 800}, {300, 329, 190}};
    EXPECT_EQ(plan, expected);
}

TEST(SelectionPlan, SmallNeighboursAreMerged) {
    // Two adjacent entries land next to each other: one connection.
    const Plan adjacent = {{100, 199, 100}, {200, 299, 100}, {300, 399, 100}};
    EXPECT_EQ(SelectionPlan::merge(adjacent, 1000, 100), (Plan{{100, 399, 100}}));
    // Not after a gap, not across offsets, not past minHelp + mean.
    const Plan apart = {{100, 199, 100}, {300, 399, 100}, {400, 499, 50}};
    EXPECT_EQ(SelectionPlan::merge(apart, 1000, 100), apart);
    const Plan big = {{0, 599, 0}, {600, 1199, 0}};
    EXPECT_EQ(SelectionPlan::merge(big, 1000, 100), big);
}

}  // namespace
}  // namespace vantrel
