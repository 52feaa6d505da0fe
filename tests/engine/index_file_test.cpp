/*
 * Tests TIndFile, an in-memory store of "[SECTION]Key=value" lines. Writes replace a line whose
 * section and key match without regard to case, and reads return a caller's default when a value
 * is missing or does not parse. The tests also cover the text forms: the flat form with CR LF
 * breaks, and the embedded form, which ends in a CRC check line that LoadEmbedded verifies when it
 * is present. LoadFile reads the separate, header-per-section file form.
 */
#include "engine/index_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "common/ole_date.h"
#include "support/temp_home.h"

namespace vantrel {
namespace {

// The fifth write finds the existing Start line despite the different case. It replaces 100 with
// 200 in place, so the line keeps the spelling from the first write and its place before End.
TEST(IndFile, WritesReplaceTheirLineAndKeepFileLinesFirst) {
    TIndFile index;
    index.WriteNumber(u"HTTP0", u"Start", 100);
    index.WriteNumber(u"FILE", u"Size", 1000);
    index.WriteFlag(u"FILE", u"CanResume", true);
    index.WriteNumber(u"HTTP0", u"End", 0);
    index.WriteNumber(u"http0", u"START", 200);  // section and key compare without case
    // No line break or zero byte can get into a value.
    index.WriteText(u"file", u"Name", QStringView(u"a\r\nb\0c", 6));

    // FILE lines come first even though an HTTP0 line was written before them. Within a section,
    // lines keep their write order. The Name write to "file" joins the existing FILE spelling.
    EXPECT_EQ(index.Lines(), QStringList({"[FILE]Size=1000", "[FILE]CanResume=1", "[FILE]Name=abc",
                                          "[HTTP0]Start=200", "[HTTP0]End=0"}));
    // Text joins the same lines with CR LF and puts no break after the last one.
    EXPECT_EQ(index.Text(),
              "[FILE]Size=1000\r\n[FILE]CanResume=1\r\n[FILE]Name=abc\r\n[HTTP0]Start=200\r\n"
              "[HTTP0]End=0");
    EXPECT_EQ(index.ReadNumber(u"Http0", u"start", -1), 200);
    EXPECT_TRUE(index.HasKey(u"FILE", u"Name"));
    // HasKey needs whole names: a prefix of the key, or of the section, does not match.
    EXPECT_FALSE(index.HasKey(u"FILE", u"Nam"));
    EXPECT_FALSE(index.HasKey(u"FIL", u"Name"));
}

TEST(IndFile, ValuesReadBackOrGiveTheDefault) {
    TIndFile index;
    // The qint64 minimum checks that number text round-trips at the very edge of the range.
    index.WriteNumber(u"FILE", u"Big", std::numeric_limits<qint64>::min());
    index.WriteFlag(u"FILE", u"Off", false);
    // A date is a double and comes back exactly, fraction included.
    index.WriteDate(u"FILE", u"When", 45000.25);
    // Spaces at both ends, and an equals sign inside a text value, survive the round trip.
    index.WriteText(u"FILE", u"Text", u" spaced = kept ");
    EXPECT_EQ(index.ReadNumber(u"FILE", u"Big", 7), std::numeric_limits<qint64>::min());
    EXPECT_FALSE(index.ReadFlag(u"FILE", u"Off", true));
    EXPECT_EQ(index.ReadDate(u"FILE", u"When", -1), 45000.25);
    EXPECT_EQ(index.ReadText(u"FILE", u"Text"), " spaced = kept ");
    EXPECT_EQ(index.ReadText(u"FILE", u"Missing", "default"), "default");

    // NaN and infinity are written through encodeOleHex, so the loop shows that these non-finite
    // values still give the default.
    const QString nan = encodeOleHex(std::numeric_limits<double>::quiet_NaN());
    const QString infinity = encodeOleHex(std::numeric_limits<double>::infinity());
    // Each of these strings fails all three reads, so each read returns its own default. They are:
    // trailing junk, empty text, a value beyond qint64, a word, bare hex digits and the two
    // non-finite encodings.
    for (const QString& bad : {QString("12x"), QString(""), QString("99999999999999999999"),
                               QString("yes"), QString("ABCDEF"), nan, infinity}) {
        index.WriteText(u"FILE", u"Bad", bad);
        EXPECT_EQ(index.ReadNumber(u"FILE", u"Bad", -3), -3) << qPrintable(bad);
        EXPECT_TRUE(index.ReadFlag(u"FILE", u"Bad", true)) << qPrintable(bad);
        EXPECT_EQ(index.ReadDate(u"FILE", u"Bad", 2.5), 2.5) << qPrintable(bad);
    }
    // None of these strings counts as true, so with a default of false each read yields false.
    for (const char* bad : {"2", "-1", "true", "10"}) {
        index.WriteText(u"FILE", u"Bad", QString(bad));
        EXPECT_FALSE(index.ReadFlag(u"FILE", u"Bad", false)) << bad;
    }
    // Spaces around a number are trimmed before parsing, unlike text reads, which keep them.
    index.WriteText(u"FILE", u"Padded", u" 42 ");
    EXPECT_EQ(index.ReadNumber(u"FILE", u"Padded", 0), 42);
    EXPECT_EQ(index.ReadNumber(u"FILE", u"Missing", 5), 5);
}

TEST(IndFile, EmbeddedTextEndsWithItsCheckLine) {
    TIndFile index;
    index.WriteNumber(u"FILE", u"Size", 1000);
    index.WriteNumber(u"HTTP0", u"Start", 10);
    // CRC-32 of "[FILE]Size=1000\r\n[HTTP0]Start=10\r\n".
    EXPECT_EQ(index.EmbeddedText(), "[FILE]Size=1000\r\n[HTTP0]Start=10\r\n[FILE]Check=F194EA08");
    // An empty index still gets a check line, carrying the CRC of no text at all.
    EXPECT_EQ(TIndFile().EmbeddedText(), "[FILE]Check=00000000");

    TIndFile back;
    QString error;
    ASSERT_TRUE(back.LoadEmbedded(index.EmbeddedText(), &error)) << qPrintable(error);
    EXPECT_EQ(back.Lines(), index.Lines());  // the check line is not kept
    // Writing the loaded index out again gives identical text, so the check line is recomputed and
    // matches.
    EXPECT_EQ(back.EmbeddedText(), index.EmbeddedText());
}

TEST(IndFile, EmbeddedTextIsCheckedWhenItCarriesACheckLine) {
    const QByteArray good = "[FILE]Size=1000\r\n[HTTP0]Start=10\r\n[FILE]Check=F194EA08";
    // A text is refused when it has a check line whose value is not the CRC of everything before
    // it, or a check value with the wrong number of digits. It is also refused when it does not
    // start with the FILE section, or when it is empty. Text after a valid check line is ignored.
    const struct {
        const char* what;
        QByteArray text;
        bool accepted;
    } cases[] = {
        {"intact", good, true},
        {"lower-case digits", "[FILE]Size=1000\r\n[HTTP0]Start=10\r\n[FILE]Check=f194ea08", true},
        {"anything after the check line is old text", good + "\r\n[HTTP0]Start=99\r\n[FILE]Ch",
         true},
        {"without a check line, as older versions wrote", "[FILE]Size=1000\r\n[HTTP0]Start=10",
         true},
        {"a byte changed", "[FILE]Size=1000\r\n[HTTP0]Start=19\r\n[FILE]Check=F194EA08", false},
        {"torn: new text, then the rest of an older one",
         "[FILE]Size=1000\r\n[HTTP0]Start=10\r\n[HTTP1]Start=5\r\n[FILE]Check=0BADF00D", false},
        {"cut inside the check value", "[FILE]Size=1000\r\n[HTTP0]Start=10\r\n[FILE]Check=F194",
         false},
        {"more digits than a CRC", good + "0", false},
        {"not beginning with the FILE section", "[HTTP0]Start=10\r\n[FILE]Size=1000", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        TIndFile index;
        QString error;
        // A load succeeds exactly when the case says so, and the error text is empty exactly then.
        EXPECT_EQ(index.LoadEmbedded(c.text, &error), c.accepted) << c.what;
        EXPECT_EQ(error.isEmpty(), c.accepted) << c.what;
        if (c.accepted) {
            EXPECT_EQ(index.ReadNumber(u"HTTP0", u"Start", -1), 10) << c.what;
            // An embedded load leaves SectionCount at 0; only the header-line form sets it.
            EXPECT_EQ(index.SectionCount(), 0);
        } else {
            // A refused text leaves the index empty rather than half loaded.
            EXPECT_TRUE(index.isEmpty()) << c.what;
        }
    }
}

// A separate index file as older versions left it: CR LF lines, a code-page letter, blanks,
// a comment, a line outside any section, the FILE section after a task section.
const QByteArray kSeparateIndex =
    "orphan=1\r\n"
    "[HTTP0]\r\n"
    "Start=100\r\n"
    " End = 499 \r\n"
    "Offset=-5\r\n"
    "\r\n"
    "; a comment\r\n"
    "[ file ]\r\n"
    "Size=1000\r\n"
    "Name=caf\xe9.zip\r\n"
    "Check=12345678\r\n"
    "no equals sign\r\n"
    "[HTTP1]\n"
    "Start=700\n";

TEST(IndFile, LoadsTheSeparateIndexFile) {
    test::TempHome home;
    const QString path = home.path() + "/INDEX/17.vtw";
    test::writeFile(path, kSeparateIndex);

    TIndFile index;
    QString error;
    // The loader drops the orphan line, the blank line, the comment, the line with no equals sign
    // and the stored Check line. It trims spaces around section names, keys and values, accepts
    // both LF and CR LF breaks, and turns the single code-page byte into the same letter in UTF-8.
    ASSERT_TRUE(index.LoadFile(path, &error)) << qPrintable(error);
    // Three sections were found: FILE and the two HTTP sections.
    EXPECT_EQ(index.SectionCount(), 3);
    EXPECT_EQ(index.Lines(),
              QStringList({"[FILE]Size=1000", QString::fromUtf8("[FILE]Name=caf\xc3\xa9.zip"),
                           "[HTTP0]Start=100", "[HTTP0]End=499", "[HTTP0]Offset=-5",
                           "[HTTP1]Start=700"}));
    // Embedded and read back, it is the same index.
    TIndFile back;
    ASSERT_TRUE(back.LoadEmbedded(index.EmbeddedText(), &error)) << qPrintable(error);
    EXPECT_EQ(back.Lines(), index.Lines());

    // A missing file fails and fills the error text.
    EXPECT_FALSE(index.LoadFile(home.path() + "/INDEX/18.vtw", &error));
    EXPECT_FALSE(error.isEmpty());
    // One byte more than kMaxTextBytes is refused.
    test::writeFile(path, QByteArray(TIndFile::kMaxTextBytes + 1, 'x'));
    EXPECT_FALSE(index.LoadFile(path, &error));
}

}  // namespace
}  // namespace vantrel
