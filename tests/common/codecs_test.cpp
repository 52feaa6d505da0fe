/*
 * Checks three text codecs: a sixteen-digit hex form of a double, taken byte by byte in memory
 * order; the conversion between date-times and day counts from 1899-12-30; and a letter-pair form
 * of raw bytes. Each group pairs fixed samples with round trips, so a change to either direction
 * of a codec shows up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "common/letter_pair_codec.h"
#include "common/ole_date.h"

namespace vantrel {
namespace {

// -1.0 shows as "...F0BF" because its sign and exponent bytes lie last in memory on a
// little-endian host, and the encoder writes the bytes in that order.
TEST(OleHex, EncodesTheDoubleInMemoryOrderWithUpperCaseDigits) {
    const struct {
        double days;
        const char* text;
    } cases[] = {
        {0.0, "0000000000000000"},
        {-1.0, "000000000000F0BF"},
        {1.5, "000000000000F83F"},
        {36526.0, "00000000C0D5E140"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeOleHex(c.days), c.text);
        EXPECT_EQ(decodeOleHex(QString(c.text)), c.days);
    }
}

TEST(OleHex, ARoundTripIsBitIdentical) {
    const double values[] = {45123.123456789012, -0.0, std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (const double value : values) {
        const auto back = decodeOleHex(encodeOleHex(value));
        ASSERT_TRUE(back.has_value());
        // The check uses memcmp rather than ==, since NaN never equals itself and -0.0 equals 0.0;
        // only identical bits prove the round trip.
        EXPECT_EQ(std::memcmp(&*back, &value, sizeof value), 0);
    }
}

TEST(OleHex, RejectsAnythingButSixteenHexDigits) {
    for (const char* bad : {"", "000000000000F0B", "000000000000F0BF0", "000000000000F0BG",
                            "0x0000000000F0BF", " 00000000000F0BF", "00000000000-F0BF"})
        EXPECT_FALSE(decodeOleHex(QString(bad)).has_value()) << bad;
    // Decoding accepts lower-case digits, though encoding always writes upper case.
    EXPECT_EQ(decodeOleHex(u"000000000000f0bf"), -1.0);
}

TEST(OleDate, CountsDaysAndTheTimeOfDayFromTheEpoch) {
    EXPECT_DOUBLE_EQ(oleFromDateTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    // 1.25 is one whole day after the epoch plus six hours, a quarter of a day.
    EXPECT_DOUBLE_EQ(oleFromDateTime(QDateTime(QDate(1899, 12, 31), QTime(6, 0))), 1.25);
    EXPECT_DOUBLE_EQ(oleFromDateTime(QDateTime(QDate(2000, 1, 1), QTime(12, 0))), 36526.5);
    EXPECT_EQ(dateTimeFromOle(36526.5), QDateTime(QDate(2000, 1, 1), QTime(12, 0)));
    EXPECT_EQ(oleFromDateTime(QDateTime()), -1);
    EXPECT_FALSE(dateTimeFromOle(std::numeric_limits<double>::infinity()).isValid());
}

TEST(LetterPairs, EncodeEachByteAsLowThenHighNibble) {
    EXPECT_EQ(encodeLetterPairs("A"), "BE");  // 0x41: low 1 -> "B", high 4 -> "E"
    // Nibble values 0 and 15 map to the first and sixteenth letters, 'A' and 'P'.
    EXPECT_EQ(encodeLetterPairs(QByteArray("\x00\xff", 2)), "AAPP");
    EXPECT_EQ(decodeLetterPairs(u"BEBE"), "AA");
    EXPECT_EQ(decodeLetterPairs(u"BEQAB"), "A");  // stops at the first pair that is no pair
    const QByteArray all = [] {
        QByteArray bytes;
        for (int b = 0; b < 256; ++b)
            bytes += static_cast<char>(b);
        return bytes;
    }();
    EXPECT_EQ(decodeLetterPairs(encodeLetterPairs(all)), all);
}

}  // namespace
}  // namespace vantrel
