#include "capture/link_import.h"

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace vantrel {
namespace {

TEST(LinkImport, ReadsTheLinksOfAFileAgainstItsAddress) {
    const test::TempHome home;
    const QString page = home.path() + "/page.html";
    test::writeFile(page, "<a href=\"a.zip\">A</a> <a href=\"/b.zip\"></a>");
    const LinkImport result = LinkImport::fromFile(page, "http://host/dir/list.html");
    EXPECT_EQ(result.message, 0);
    EXPECT_EQ(result.links,
              (QList<TakenLink>{
                  {"http://host/dir/a.zip", "A", "http://host/dir/list.html"},
                  {"http://host/b.zip", "http://host/b.zip", "http://host/dir/list.html"},
              }));
    // A bare server is its root folder.
    EXPECT_EQ(LinkImport::fromFile(page, "http://host").links.value(0).address,
              "http://host/a.zip");
}

TEST(LinkImport, ReportsFilesItCannotUse) {
    const test::TempHome home;
    const QString empty = home.path() + "/empty.html";
    test::writeFile(empty, "<p>no links</p>");
    EXPECT_EQ(LinkImport::fromFile(empty, "http://h/").message, 101);
    EXPECT_EQ(LinkImport::fromFile(home.path() + "/missing", "http://h/").message, 100);

    // A file too big to be a list of links is not read into memory.
    const QString big = home.path() + "/big.html";
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(LinkImport::kMaxFileBytes + 1));
    file.close();
    const LinkImport result = LinkImport::fromFile(big, "http://h/");
    EXPECT_EQ(result.message, 100);
    EXPECT_TRUE(result.links.isEmpty());
}

}  // namespace
}  // namespace vantrel
