#include "engine/unique_free_name.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vantrel
