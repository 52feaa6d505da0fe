// The properties dialog's rules that need no window: histories, the scheduler fields, the
// closing checks and the split of the save-as path.

#include <gtest/gtest.h>

#include "shell/entry_history.h"
#include "shell/properties_closing.h"
#include "shell/schedule_fields.h"

namespace vantrel {
namespace {

TEST(EntryHistoryTest, StoredFormKeepsSemicolonsInsideEntries) {
    const EntryHistory history(QStringList{"/srv/a;b/", "/home/me/"});
    const QString stored = history.toStored();
    EXPECT_EQ(stored, QStringLiteral("/srv/a\x01" "b/;/home/me/;"));
    EXPECT_EQ(EntryHistory::fromStored(stored).entries(), history.entries());
    EXPECT_TRUE(EntryHistory::fromStored("").entries().isEmpty());
    EXPECT_EQ(EntryHistory::fromStored("x;;y;").entries(), QStringList({"x", "y"}));
}

TEST(EntryHistoryTest, PromoteMovesToTheTopAndKeepsFifteen) {
    EntryHistory history(QStringList{"a", "b", "c"});
    history.promote("c", 2);  // picked from the drop-down
    EXPECT_EQ(history.entries(), QStringList({"c", "a", "b"}));
    history.promote("b");  // typed: the equal entry goes
    EXPECT_EQ(history.entries(), QStringList({"b", "c", "a"}));
    history.promote("new");
    EXPECT_EQ(history.entries(), QStringList({"new", "b", "c", "a"}));
    history.promote("");
    EXPECT_EQ(history.entries().size(), 4);

    for (int i = 0; i < 20; ++i)
        history.promote(QString::number(i));
    ASSERT_EQ(history.entries().size(), EntryHistory::kMaxEntries);
    EXPECT_EQ(history.entries().first(), "19");
    EXPECT_EQ(history.entries().last(), "5");
    EXPECT_EQ(EntryHistory::fromStored(history.toStored()).entries(), history.entries());

    QStringList many;
    for (int i = 0; i < 20; ++i)
        many << QString::number(i);
    EXPECT_EQ(EntryHistory::fromStored(EntryHistory(many).toStored()).entries().size(), 15);
}

TEST(EntryHistoryTest, DeleteKeepsThePositionAndFoldersAreCut) {
    EntryHistory history(QStringList{"a", "b", "c"});
    EXPECT_EQ(history.removeAt(1), 1);
    EXPECT_EQ(history.entries(), QStringList({"a", "c"}));
    EXPECT_EQ(history.removeAt(1), 0);  // the last one went: the new last is selected
    EXPECT_EQ(history.removeAt(0), -1);
    EXPECT_TRUE(history.entries().isEmpty());

    EntryHistory paths(QStringList{"/d/x.zip", "/d/y.zip", "/e/", "name-only"});
    paths.cutToFolders();
    EXPECT_EQ(paths.entries(), QStringList({"/d/", "/e/"}));
}

TEST(ScheduleFieldsTest, IntervalsEnableTheirFields) {
    const struct {
        int interval;
        ScheduleFieldUse use;
    } table[] = {
        {0, {false, true, true, 260}},   // once
        {1, {false, false, false, 260}}, // daily
        {2, {true, false, false, 260}},  // weekly
        {3, {false, true, false, 260}},  // monthly
        {4, {false, true, true, 260}},   // yearly
        {5, {false, false, false, 261}}, // every: the time is an interval
    };
    for (const auto& row : table)
        EXPECT_EQ(scheduleFieldUse(row.interval), row.use) << row.interval;
}

TEST(ScheduleFieldsTest, MonthLengthsAndDays) {
    const struct {
        int month, year, days;
    } lengths[] = {{2, 2024, 29}, {2, 2026, 28}, {2, 1900, 28}, {2, 2000, 29},
                   {4, 2026, 30}, {12, 2026, 31}, {1, 2026, 31}};
    for (const auto& l : lengths)
        EXPECT_EQ(daysInMonth(l.month, l.year), l.days) << l.month << "/" << l.year;
    EXPECT_EQ(dayForMonth(31, 4, 2026), 30);
    EXPECT_EQ(dayForMonth(29, 2, 2026), 28);
    EXPECT_EQ(dayForMonth(12, 2, 2026), 12);

    EXPECT_EQ(weekdayIndexOf(2026, 12, 13), 0);  // a Sunday
    EXPECT_EQ(weekdayIndexOf(2026, 12, 19), 6);
    EXPECT_FALSE(weekdayIndexOf(2026, 2, 30));

    for (const char* bad : {"", "0", "32", "x", "1.5", "-3"})
        EXPECT_FALSE(parseScheduleDay(bad)) << bad;
    EXPECT_EQ(parseScheduleDay(" 7"), 7);
    EXPECT_EQ(numberOr("x", 10), 10);
    EXPECT_EQ(numberOr("4", 10), 4);
}

TEST(PropertiesClosingTest, RefusalsSayWhereToGo) {
    using Page = ClosingRefusal::Page;
    using Field = ClosingRefusal::Field;
    const ClosingRefusal badDay{264, Page::kScheduler, Field::kDay};
    const ClosingRefusal badAddress{266, Page::kGeneral, Field::kAddress};
    const struct {
        ClosingInput input;
        std::optional<ClosingRefusal> refusal;
    } cases[] = {
        {{"http://h/a.zip", "40", true, false}, badDay},
        {{"http://h/a.zip", "40", false, false}, std::nullopt},  // scheduler off: day unused
        {{"http://h/a.zip", "31", true, false}, std::nullopt},
        {{"HTTP://", "1", false, false}, badAddress},
        {{"ftp://ftp://", "1", false, false}, badAddress},
        {{"  ", "1", false, false}, badAddress},
        {{"http://", "1", false, true}, std::nullopt},  // a valid default address
        {{"http://", "x", true, true}, badDay},
        {{"mirror.host/a.zip", "1", false, false}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkClosing(c.input), c.refusal) << c.input.address.toStdString();
}

TEST(PropertiesClosingTest, TargetPathSplit) {
    const QString fallback = "/home/me/Downloads/";
    const struct {
        const char* text;
        bool defaults;
        TargetPath target;
    } cases[] = {
        {"/srv/files/a.zip", false, {"/srv/files/", "a.zip"}},
        {"/srv/files/", false, {"/srv/files/", "download.dat"}},
        {"a.zip", false, {fallback, "a.zip"}},
        {"", false, {fallback, "download.dat"}},
        {"/srv/files", true, {"/srv/files/", ""}},
        {"", true, {fallback, ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitTargetPath(c.text, c.defaults, fallback), c.target) << c.text;
}

}  // namespace
}  // namespace vantrel
