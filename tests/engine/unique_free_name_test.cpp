#include "engine/unique_free_name.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "support/temp_home.h"

namespace vantrel {
namespace {

TEST(UniqueFreeName, CountsUpPastTakenNamesAndWorkFiles) {
    test::TempHome home;
    const QString folder = home.path() + "/";
    for (const char* taken : {"a.zip", "a(1).zip.Vantrel", "b", "c(3).tar.gz", "c.tar.gz"})
        test::writeFile(folder + taken, "x");

    const struct {
        const char* wanted;
        const char* expected;
    } cases[] = {
        {"free.zip", "free.zip"},
        {"a.zip", "a(2).zip"},        // a(1).zip has a work file
        {"a(7).zip", "a(2).zip"},     // an old counter is replaced
        {"b", "b(1)"},                // no extension: no dot appears
        {"c.tar.gz", "c.tar(1).gz"},  // the extension is what follows the last dot
        {"x(0).zip", "x(0).zip"},     // not a positive counter
        {"(5).zip", "(5).zip"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UniqueFreeName(folder, c.wanted, ".Vantrel"), c.expected) << c.wanted;
}

// Choosing a free name and creating its work file are one step: a name counts as taken even
// when only a link, a dangling one too, holds it, and the name returned comes with its work
// file made, so no other process can take it in between.
TEST(UniqueFreeName, AClaimedNameComesWithItsWorkFile) {
    test::TempHome home;
    const QString folder = home.path() + "/";
    test::writeFile(home.path() + "/victim", "precious");
    ASSERT_TRUE(QFile::link(home.path() + "/victim", folder + "a.zip.Vantrel"));
    ASSERT_TRUE(QFile::link(home.path() + "/nowhere", folder + "a(1).zip"));
    EXPECT_TRUE(NameTaken(folder, "a(1).zip", ".Vantrel"));

    EXPECT_EQ(ClaimUniqueFreeName(folder, "a.zip", ".Vantrel"), "a(2).zip");
    const QFileInfo claimed(folder + "a(2).zip.Vantrel");
    EXPECT_TRUE(claimed.isFile() && !claimed.isSymLink());
    EXPECT_EQ(claimed.size(), 0);
    // The claim holds: the next claim passes it over.
    EXPECT_EQ(ClaimUniqueFreeName(folder, "a.zip", ".Vantrel"), "a(3).zip");
    EXPECT_EQ(test::readFile(home.path() + "/victim"), "precious");
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/nowhere"));
}

}  // namespace
}  // namespace vantrel
