/*
 * Tests IniStore, a store of group, key and value that turns into ini text and back and saves to a
 * file. Lookups of groups and keys ignore case and keep the spelling first written. Values must
 * come back unchanged through serialize and parse, while hand-written text is read leniently.
 * Saving writes a file only the owner can read and write, and failures are reported through
 * error().
 */
#include "platform/ini_store.h"

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace vantrel {
namespace {

TEST(IniStore, FindsGroupsAndValuesWithoutRegardToCaseAndKeepsTheFirstSpelling) {
    IniStore ini;
    ini.setValue(u"General", u"LastClpUrl", "a");
    // The second call replaces the value, while the stored group and key keep the spelling of the
    // first call.
    ini.setValue(u"general", u"LASTCLPURL", "b");  // the same value, as in the registry
    EXPECT_EQ(ini.value(u"GENERAL", u"lastclpurl"), "b");
    EXPECT_EQ(ini.keys(u"General"), QStringList{"LastClpUrl"});
    EXPECT_EQ(ini.groups(), QStringList{"General"});
    EXPECT_FALSE(ini.value(u"General", u"Other").has_value());
    EXPECT_FALSE(ini.value(u"Sizes", u"LastClpUrl").has_value());
}

TEST(IniStore, EveryValueSurvivesARoundTripThroughTheFile) {
    // Each value hits something the text form must escape or protect: empty text, edge blanks
    // (which parse trims on plain lines), backslashes, line breaks, control bytes, and lookalikes
    // of keys, groups, comments and escapes. Non-ASCII text and tabs are included too.
    const QString awkward[] = {
        "",
        "plain",
        " leading and trailing ",
        "back\\slash\\",
        "line\nbreak\r\n",
        QString::fromLatin1("\x01;\x02", 3),
        "a=b=c",
        "[not a group]",
        "; not a comment",
        "#x",
        "\\x41 is not an escape",
        "ümlaut ☃",
        "tab\there",
    };
    IniStore ini;
    int n = 0;
    for (const QString& value : awkward)
        ini.setValue(u"General", QString("v%1").arg(n++), value);
    ini.setValue(u"Size&Pos/Bar0", u"Row", "0");
    ini.setValue(u"General", u"key = with [odd] chars", "x");

    IniStore again;
    again.parse(ini.serialize());
    n = 0;
    for (const QString& value : awkward)
        EXPECT_EQ(again.value(u"General", QString("v%1").arg(n++)), value) << value.toStdString();
    EXPECT_EQ(again.value(u"size&pos/bar0", u"row"), "0");
    EXPECT_EQ(again.value(u"General", u"key = with [odd] chars"), "x");
}

// A line before any group goes into General. Keys and values are trimmed. A line without '=' or
// with an empty key is dropped, so General keeps only 2 keys. An incomplete escape such as \x4 is
// kept as literal text.
TEST(IniStore, ReadsHandWrittenFiles) {
    IniStore ini;
    ini.parse(
        "; a comment\n"
        "top=before any group\n"
        "[General]\r\n"
        "  IgnoringTypes =  HTM, HTML  \r\n"
        "broken line without equals\n"
        "=no key\n"
        "[DFS1/Columns]\n"
        "Width=10\n"
        "cut=\\x4\n");
    EXPECT_EQ(ini.value(u"General", u"top"), "before any group");
    EXPECT_EQ(ini.value(u"General", u"IgnoringTypes"), "HTM, HTML");
    EXPECT_EQ(ini.value(u"DFS1/Columns", u"Width"), "10");
    EXPECT_EQ(ini.value(u"DFS1/Columns", u"cut"), "\\x4");
    EXPECT_EQ(ini.keys(u"General").size(), 2);
}

// Removing dfs1 takes DFS1/Columns with it but not DFS10, so sub-groups are matched at the '/'
// boundary and not by bare prefix. A second remove of the same key returns false.
TEST(IniStore, RemovingAGroupRemovesItsSubGroups) {
    IniStore ini;
    ini.setValue(u"DFS1", u"a", "1");
    ini.setValue(u"DFS1/Columns", u"b", "2");
    ini.setValue(u"DFS10", u"c", "3");
    ini.removeGroup(u"dfs1");
    EXPECT_EQ(ini.groups(), QStringList{"DFS10"});
    EXPECT_TRUE(ini.remove(u"dfs10", u"C"));
    EXPECT_FALSE(ini.remove(u"dfs10", u"C"));
}

// The folders of the path do not exist yet, and save must create them. The saved file must have
// mode 0600.
TEST(IniStore, SavesAtomicallyAsAPrivateFileAndLoadsItBack) {
    test::TempHome home;
    const QString path = home.path() + "/config/Corvano/Vantrel.conf";
    IniStore ini(path);
    ASSERT_TRUE(ini.load());  // a missing file is an empty store
    ini.setValue(u"General", u"MaxID", "7");
    ASSERT_TRUE(ini.save()) << ini.error().toStdString();

    EXPECT_EQ(test::modeOf(path), 0600);

    IniStore loaded(path);
    ASSERT_TRUE(loaded.load());
    EXPECT_EQ(loaded.value(u"General", u"maxid"), "7");
}

// A file stands where a folder of the path should be, so save must fail and set an error text.
TEST(IniStore, ReportsAFileThatCannotBeWritten) {
    test::TempHome home;
    test::writeFile(home.path() + "/blocker", "a file where a folder should be");
    IniStore ini(home.path() + "/blocker/Vantrel.conf");
    ini.setValue(u"General", u"a", "b");
    EXPECT_FALSE(ini.save());
    EXPECT_FALSE(ini.error().isEmpty());
}

}  // namespace
}  // namespace vantrel
