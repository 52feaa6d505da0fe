/*
 * Tests the text forms the interface gives to sizes, times, percentages and remaining-time
 * estimates. A fixed US English locale keeps separators and decimal points predictable. The cases
 * cover unknown (negative) values, zero wholes and values next to unit boundaries.
 */
#include "common/display_formats.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using namespace DisplayFormats;

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

TEST(DisplayFormatsTest, SizesShortAndLong) {
    struct Case {
        qint64 bytes;
        const char* shortText;
        const char* longText;
    };
    // Below 1000 bytes, the short form keeps two trailing spaces where the unit goes. From 1000 it
    // counts in units of 1024: 1000 bytes is 0.98 K, shown as "1.0 K", and 1,023,999 is 999.999 K,
    // shown as "1,000.0 K". Megabytes take two decimals and no larger unit follows, so 5 GiB is
    // "5,120.00 M".
    const Case cases[] = {
        {0, "0  ", "0"},
        {999, "999  ", "999"},
        {1000, "1.0 K", "1,000"},
        {1023, "1.0 K", "1,023"},
        {1536, "1.5 K", "1,536"},
        {1000 * 1024 - 1, "1,000.0 K", "1,023,999"},
        {1048576, "1.00 M", "1,048,576"},
        {5LL * 1024 * 1024 * 1024, "5,120.00 M", "5,368,709,120"},
        {-1, "?", "?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortSize(c.bytes, kEnglish), c.shortText) << c.bytes;
        EXPECT_EQ(LongSize(c.bytes, kEnglish), c.longText) << c.bytes;
        // SizeCell picks the short form for column 0 and the long form for column 1.
        EXPECT_EQ(SizeCell(c.bytes, 0, kEnglish), c.shortText);
        EXPECT_EQ(SizeCell(c.bytes, 1, kEnglish), c.longText);
    }
    // The reader's own separators.
    EXPECT_EQ(ShortSize(1536, QLocale(QLocale::German)), "1,5 K");
}

TEST(DisplayFormatsTest, TimeSpansShowDaysFromOneWholeDayOn) {
    const std::pair<qint64, const char*> cases[] = {
        {0, "00:00:00"},        {59, "00:00:59"},
        {3661, "01:01:01"},     {86399, "23:59:59"},
        {86400, "1:00:00:00"},  // exactly one day is not "00:00:00"
        {129600, "1:12:00:00"}, {10 * 86400 + 5, "10:00:00:05"},
        {-5, "00:00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(TimeSpan(seconds), text) << seconds;
}

TEST(DisplayFormatsTest, PlayTimeRoundsUpToWholeSeconds) {
    EXPECT_EQ(PlayTime(0), "00:00:00");
    EXPECT_EQ(PlayTime(1), "00:00:01");
    // Milliseconds round up to whole seconds: 61001 ms is 61.001 s, shown as 62 s.
    EXPECT_EQ(PlayTime(61000), "00:01:01");
    EXPECT_EQ(PlayTime(61001), "00:01:02");
    EXPECT_EQ(PlayTime(86400000), "1:00:00:00");
    EXPECT_EQ(PlayTimeSeconds(1500, "sec"), "2 sec");
}

TEST(DisplayFormatsTest, PercentNeverDividesByAnEmptyWhole) {
    EXPECT_EQ(Percent(0, 100), 0);
    EXPECT_EQ(Percent(999, 1000), 99);  // truncated, never rounded up to 100
    EXPECT_EQ(Percent(1000, 1000), 100);
    EXPECT_EQ(Percent(1200, 1000), 100);
    // Multiplying 2^60 by 100 would exceed qint64, so the exact answer of 50 shows the computation
    // avoids that product.
    EXPECT_EQ(Percent(1LL << 60, 1LL << 61), 50);  // no overflow in huge files
    EXPECT_EQ(Percent(0, 0), std::nullopt);        // a 0-byte file
    EXPECT_EQ(Percent(10, -1), std::nullopt);      // size not known
    EXPECT_EQ(Percent(5000, 0), std::nullopt);     // a live stream: play time 0
}

TEST(DisplayFormatsTest, EstimatesNeedASpeedAndAKnownWhole) {
    EXPECT_EQ(EstimateSeconds(10000, 4000, 1000), 6);
    EXPECT_EQ(EstimateSeconds(10000, 4000, 0), std::nullopt);
    EXPECT_EQ(EstimateSeconds(-1, 4000, 1000), std::nullopt);
    EXPECT_EQ(EstimateSeconds(0, 0, 1000), 0);      // a 0-byte file: nothing left
    EXPECT_EQ(EstimateSeconds(100, 200, 1000), 0);  // more than announced: nothing left

    // A 60 s stream of which 20 s (200,000 bytes) arrived at 10,000 bytes per second.
    EXPECT_EQ(StreamEstimateSeconds(60000, 20000, 200000, 10000), 40);
    // For the estimate of 40 above: 200,000 bytes in 20,000 ms is 10 bytes per ms. The 40,000 ms
    // still to come then need 400,000 bytes, which take 40 s at 10,000 bytes per second.
    EXPECT_EQ(StreamEstimateSeconds(0, 20000, 200000, 10000), std::nullopt);  // live
    EXPECT_EQ(StreamEstimateSeconds(60000, 0, 0, 10000), std::nullopt);
    EXPECT_EQ(StreamEstimateSeconds(60000, 20000, 200000, 0), std::nullopt);
}

TEST(DisplayFormatsTest, ThrottledSpeedIsTheLimitShared) {
    EXPECT_EQ(ThrottledSpeed(1024, 2), 512);
    // A count of zero leaves the limit whole rather than dividing by zero.
    EXPECT_EQ(ThrottledSpeed(1024, 0), 1024);
}

}  // namespace
}  // namespace vantrel
