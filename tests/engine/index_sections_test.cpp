/*
 * Tests readTaskSections, which reads the per-task sections of an index: Start, End, Offset and
 * Written, counted by FILE Tasks or by the sections found. It returns the ranges still to fetch
 * and a map of the bytes already received. writeTaskSection writes one section. A read either
 * succeeds with both results, or fails with an error naming the field and the value found, leaving
 * both results empty.
 */
#include "engine/index_sections.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/index_file.h"

namespace vantrel {
namespace {

using Items = std::vector<TMapItem>;

// The sections are written by writeTaskSection itself, so reading them back checks both
// directions.
TIndFile indexWith(qint64 tasks, std::initializer_list<TaskSection> sections) {
    TIndFile index;
    index.WriteNumber(u"FILE", u"Tasks", tasks);
    for (const TaskSection& s : sections)
        writeTaskSection(index, s);
    return index;
}

// What the sections still have to fetch.
qint64 remainingOf(const IndexSections& read) {
    qint64 sum = 0;
    // End is inclusive: a section from 100 to 499 leaves 400 bytes.
    for (const TaskSection& s : read.sections)
        sum += s.end - s.start + 1;
    return sum;
}

TEST(IndexSections, RebuildsSectionsAndTheReceivedMap) {
    // TaskSection fields are name, start, end and offset. HTTP2 has Start one past End, so nothing
    // is left to fetch there.
    const TIndFile index = indexWith(3, {{"HTTP0", 100, 499, 0},
                                         {"HTTP1", 700, 0, 0},      // End 0: to the end of the file
                                         {"HTTP2", 600, 599, 0}});  // finished
    // The file is 1000 bytes. The third argument is false for an embedded index; the separate-file
    // test below passes true.
    const IndexSections read = readTaskSections(index, 1000, false, u"HTTP");
    ASSERT_TRUE(read.ok) << qPrintable(read.error);
    // HTTP1 comes back first, with its End 0 turned into 999, the last byte of the 1000-byte file.
    // HTTP2 is dropped.
    EXPECT_EQ(read.sections, (QList<TaskSection>{{"HTTP1", 700, 999, 0}, {"HTTP0", 100, 499, 0}}));
    EXPECT_EQ(remainingOf(read), 400 + 300);
    // The map holds half-open ranges. Bytes 0 to 99 lie before HTTP0, and 500 to 699 lie between
    // the sections, giving 300 received, which is 1000 less the 700 still to fetch.
    EXPECT_EQ(read.received.Items(), (Items{{0, 100}, {500, 700}}));
}

TEST(IndexSections, FollowsTheSectionRules) {
    const struct {
        const char* what;
        TaskSection section;
        qint64 start, end;  // -1: no work left
    } cases[] = {
        {"ordinary", {"HTTP0", 10, 20, 0}, 10, 20},
        {"End 0 runs to the end", {"HTTP0", 10, 0, 0}, 10, 999},
        {"Start just past End: finished", {"HTTP0", 21, 20, 0}, -1, -1},
        {"a one-byte section", {"HTTP0", 999, 999, 0}, 999, 999},
        {"an offset moves the section into the file", {"HTTP0", 1010, 1020, 1000}, 1010, 1020},
    };
    for (const auto& c : cases) {
        const IndexSections read =
            readTaskSections(indexWith(1, {c.section}), 1000, false, u"HTTP");
        ASSERT_TRUE(read.ok) << c.what << ": " << qPrintable(read.error);
        if (c.start < 0) {
            EXPECT_TRUE(read.sections.isEmpty()) << c.what;
            EXPECT_EQ(read.received.Items(), (Items{{0, 1000}})) << c.what;
            continue;
        }
        ASSERT_EQ(read.sections.size(), 1) << c.what;
        EXPECT_EQ(read.sections[0].start, c.start) << c.what;
        EXPECT_EQ(read.sections[0].end, c.end) << c.what;
        const qint64 offset = c.section.offset;
        // In every case, received bytes plus bytes still to fetch cover the whole 1000-byte file.
        EXPECT_EQ(read.received.Total(), 1000 - remainingOf(read)) << c.what;
        // The section's range, moved back by its offset into file positions, must hold no received
        // byte.
        EXPECT_EQ(read.received.Classify(c.start - offset, c.end - offset), TMapClass::kNone)
            << c.what;
    }
}

// Every byte no section names counts as received: an index whose sections cannot be right is
// refused with the field, the value found and what it should be, instead of making a file of
// bytes that never arrived.
TEST(IndexSections, ADamagedIndexIsRefusedWithItsReason) {
    // The lambda returns an empty string for an accepted index and the error text otherwise. It
    // also checks that a refusal leaves both results empty.
    const auto refusal = [](const TIndFile& index) {
        const IndexSections read = readTaskSections(index, 1000, false, u"HTTP");
        if (read.ok) return QString();
        EXPECT_TRUE(read.sections.isEmpty() && read.received.isEmpty());
        return read.error;
    };
    const struct {
        const char* what;
        TaskSection section;
        const char* reason;
    } cases[] = {
        {"Start far past End", {"HTTP0", 500, 20, 0}, "[HTTP0] Start = 500 lies past End + 1 = 21"},
        {"negative Start",
         {"HTTP0", -1, 20, 0},
         "[HTTP0] Start = -1, End = 20: a position below 0"},
        {"negative End", {"HTTP0", 5, -7, 0}, "[HTTP0] Start = 5, End = -7: a position below 0"},
        {"an End past the file", {"HTTP0", 900, 5000, 0}, "outside the file of 1000 bytes"},
        {"a section past the file", {"HTTP0", 1000, 5000, 0}, "positions 1000 to 5000"},
        {"an odd offset", {"HTTP0", 10, 20, 15}, "(Offset = 15)"},
        {"a damaged position", {"HTTP0", 10, qint64(1) << 60, 0}, "[HTTP0] End is"},
        {"a damaged offset",
         {"HTTP0", 10, 20, std::numeric_limits<qint64>::min()},
         "[HTTP0] Offset is"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(refusal(indexWith(1, {c.section})).contains(c.reason))
            << c.what << ": " << qPrintable(refusal(indexWith(1, {c.section})));

    // Tasks=2 makes HTTP1 count too. A Start that is not a number refuses the whole index and
    // quotes the text found.
    TIndFile unreadable = indexWith(2, {{"HTTP0", 0, 9, 0}});
    unreadable.WriteText(u"HTTP1", u"Start", u"abc");
    unreadable.WriteNumber(u"HTTP1", u"End", 99);
    EXPECT_EQ(refusal(unreadable), "[HTTP1] Start is \"abc\", not a position");

    // A section with Start but no End is refused, even though an End of 0 would mean the end of
    // the file.
    TIndFile halfSection = indexWith(2, {{"HTTP0", 0, 9, 0}});
    halfSection.WriteNumber(u"HTTP1", u"Start", 50);
    EXPECT_EQ(refusal(halfSection), "[HTTP1] has Start but no End");

    // HTTP0 ends at 60 and HTTP1 starts at 50, so positions 50 to 60, 11 bytes, are claimed twice.
    // A single shared byte is accepted, as a later test shows.
    EXPECT_EQ(refusal(indexWith(2, {{"HTTP0", 0, 60, 0}, {"HTTP1", 50, 99, 0}})),
              "[HTTP0] and [HTTP1] overlap: 11 bytes from position 50");

    TIndFile writtenOutside = indexWith(1, {});
    // The third argument records Written. 300 lies past End + 1 = 200 of a section that starts at
    // 100.
    writeTaskSection(writtenOutside, {"HTTP0", 100, 199, 0}, 300);
    EXPECT_EQ(refusal(writtenOutside),
              "[HTTP0] Written = 300 lies outside Start = 100 to End + 1 = 200");

    // An index of this program says what it holds: the sections must leave exactly that.
    TIndFile ours = indexWith(1, {{"HTTP0", 100, 499, 0}});
    // With a BootID present, BytesRead is compared with the sections. 1000 bytes less the 400 of
    // HTTP0 leaves 600, so 600 passes and 900 is refused.
    ours.WriteText(u"FILE", u"BootID", u"b");
    ours.WriteNumber(u"FILE", u"BytesRead", 600);
    EXPECT_TRUE(refusal(ours).isEmpty());
    ours.WriteNumber(u"FILE", u"BytesRead", 900);
    EXPECT_EQ(refusal(ours), "[FILE] BytesRead = 900, but the sections leave 600 bytes received");
}

TEST(IndexSections, WhatWasWrittenCountsOnlyOnTheSameMachine) {
    TIndFile index = indexWith(1, {});
    writeTaskSection(index, {"HTTP0", 100, 499, 0}, 300);
    EXPECT_EQ(index.ReadNumber(u"HTTP0", u"Written", -1), 300);
    // By default Start stays at 100. With the fifth argument true, Start moves up to Written, 300.
    EXPECT_EQ(readTaskSections(index, 1000, false, u"HTTP").sections,
              (QList<TaskSection>{{"HTTP0", 100, 499, 0}}));
    EXPECT_EQ(readTaskSections(index, 1000, false, u"HTTP", true).sections,
              (QList<TaskSection>{{"HTTP0", 300, 499, 0}}));
    // Not known, not written.
    writeTaskSection(index, {"HTTP1", 600, 699, 0});
    // Without a third argument, writeTaskSection writes no Written key.
    EXPECT_FALSE(index.HasKey(u"HTTP1", u"Written"));
}

TEST(IndexSections, AllFinishedMeansAllReceived) {
    // Both FTP sections end just before their Start, so nothing is left and the whole file counts
    // as received.
    const IndexSections read = readTaskSections(
        indexWith(2, {{"FTP0", 500, 499, 0}, {"FTP1", 1000, 999, 0}}), 1000, false, u"FTP");
    ASSERT_TRUE(read.ok);
    EXPECT_TRUE(read.sections.isEmpty());
    EXPECT_EQ(remainingOf(read), 0);
    EXPECT_EQ(read.received.Items(), (Items{{0, 1000}}));
}

TEST(IndexSections, CountsSectionsByTasksOrBySectionsFound) {
    const TIndFile index = indexWith(1, {{"HTTP0", 0, 9, 0}, {"HTTP1", 20, 29, 0}});
    // Tasks=1 reads only HTTP0, although HTTP1 is in the index.
    EXPECT_EQ(readTaskSections(index, 100, false, u"HTTP").sections.size(), 1);  // Tasks=1
    // The name prefix must match: FTP finds nothing among HTTP sections.
    EXPECT_TRUE(readTaskSections(index, 100, false, u"FTP").sections.isEmpty());

    // A separate index counts its sections, FILE among them, and stores offsets negated.
    TIndFile separate;
    separate.LoadSectionedText(
        "[FILE]\r\nTasks=1\r\n[HTTP0]\r\nStart=0\r\nEnd=9\r\n[HTTP1]\r\nStart=1020\r\n"
        "End=1029\r\nOffset=-1000\r\n");
    ASSERT_EQ(separate.SectionCount(), 3);
    // With true, the three sections found, FILE among them, give two task sections despite
    // Tasks=1. The stored Offset -1000 comes back as 1000.
    const IndexSections read = readTaskSections(separate, 100, true, u"HTTP");
    EXPECT_EQ(read.sections, (QList<TaskSection>{{"HTTP1", 1020, 1029, 1000}, {"HTTP0", 0, 9, 0}}));
    // HTTP1 at 1020 to 1029, less offset 1000, is file bytes 20 to 29. Received are 10 to 19 and
    // 30 to 99.
    EXPECT_EQ(read.received.Items(), (Items{{10, 20}, {30, 100}}));
}

TEST(IndexSections, DamagedCountsAndSizes) {
    // A count of a trillion reads no more than the bound.
    TIndFile index = indexWith(1'000'000'000'000, {{"HTTP0", 0, 9, 0}});
    // HTTP1023 is read and HTTP1024 is not, so its bytes 70 to 79 count as received. The bound
    // stops the count at 1024 sections.
    index.WriteNumber(u"HTTP1023", u"Start", 50);
    index.WriteNumber(u"HTTP1023", u"End", 59);
    index.WriteNumber(u"HTTP1024", u"Start", 70);
    index.WriteNumber(u"HTTP1024", u"End", 79);
    const IndexSections read = readTaskSections(index, 100, false, u"HTTP");
    EXPECT_EQ(read.sections.size(), 2);
    EXPECT_EQ(read.received.Items(), (Items{{10, 50}, {60, 100}}));
    // A negative Tasks count reads no section.
    EXPECT_TRUE(readTaskSections(indexWith(-5, {{"HTTP0", 0, 9, 0}}), 100, false, u"HTTP")
                    .sections.isEmpty());

    // Two sections that share the one byte of an older split are received once.
    const IndexSections overlapping = readTaskSections(
        indexWith(2, {{"HTTP0", 0, 50, 0}, {"HTTP1", 50, 99, 0}}), 100, false, u"HTTP");
    ASSERT_TRUE(overlapping.ok) << qPrintable(overlapping.error);
    // HTTP0 holds 51 bytes and HTTP1 holds 50: 101 bytes to fetch from a 100-byte file, and
    // nothing received.
    EXPECT_EQ(remainingOf(overlapping), 101);
    EXPECT_TRUE(overlapping.received.isEmpty());

    // A size of 0, of -1 or of one past 2^52 is refused whatever the sections say.
    for (const qint64 size : {qint64(0), qint64(-1), (qint64(1) << 52) + 1}) {
        const IndexSections bad = readTaskSections(index, size, false, u"HTTP");
        EXPECT_FALSE(bad.ok) << size;
        EXPECT_FALSE(bad.error.isEmpty());
        EXPECT_TRUE(bad.sections.isEmpty() && bad.received.isEmpty());
    }
}

}  // namespace
}  // namespace vantrel
