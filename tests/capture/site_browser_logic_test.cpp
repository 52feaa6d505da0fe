#include <gtest/gtest.h>

#include "capture/browse_list.h"
#include "capture/ftp_folder.h"
#include "support/fake_ftp_listing.h"

namespace vantrel {

void PrintTo(const FtpEntry& entry, std::ostream* out) {
    *out << "{" << entry.name.toStdString() << (entry.folder ? "/" : "") << " " << entry.size
         << "}";
}

namespace {

TEST(BrowseList, SortsSizesAsNumbersAndMasksNames) {
    EXPECT_EQ(BrowseList::shortSize(950), "950  ");
    EXPECT_EQ(BrowseList::shortSize(2048), "2.0 K");
    EXPECT_EQ(BrowseList::shortSize(1572864), "1.50 M");
    EXPECT_EQ(BrowseList::shortSize(3LL * 1024 * 1048576), "3,072.00 M");
    // Ascending: 950 bytes, 2.0 K, 1.50 M.
    EXPECT_LT(BrowseList::compareTexts("950  ", "2.0 K", true), 0);
    EXPECT_LT(BrowseList::compareTexts("2.0 K", "1.50 M", true), 0);
    EXPECT_LT(BrowseList::compareTexts("1,024", "2,000", true), 0);
    EXPECT_LT(BrowseList::compareTexts("5%", "40%", true), 0);
    EXPECT_EQ(BrowseList::compareTexts("abc", "ABC", false), 0);

    EXPECT_TRUE(BrowseList::matchesMask("Setup-2.4.EXE", "*.exe"));
    EXPECT_TRUE(BrowseList::matchesMask("notes.txt", "*.zip; NOTES.*"));
    EXPECT_TRUE(BrowseList::matchesMask("report-2026.pdf", "2026"));
    EXPECT_TRUE(BrowseList::matchesMask("a1.rar", "a?.r[a]r"));
    EXPECT_FALSE(BrowseList::matchesMask("archive.zip", "*.rar,readme"));
}

TEST(FtpListing, ReadsTheWorkersListingPage) {
    const QString page =
        "<HTML><PRE>\r\n"
        "total 12\r\n"
        "drwxr-xr-x    2 0        0            4096 Dec 14 09:12 <a href=\"pub/\">pub</a>\r\n"
        "-rw-r--r--    1 0        0         2411840 Dec 14 09:12 <a href=\"tool 2.4.zip\">tool "
        "2.4.zip</a>\r\n"
        "-rw-r--r--    1 0        0         2411840 Dec 14 09:12 <a href=\"tool 2.4.zip\">tool "
        "2.4.zip</a>\r\n"
        "drwxr-xr-x    2 0        0            4096 Dec 14 09:12 <a href=\"./\">.</a>\r\n"
        "drwxr-xr-x    2 0        0            4096 Dec 14 09:12 <a href=\"../\">..</a>\r\n"
        "lrwxrwxrwx    1 0        0              12 Dec 14 09:12 <a href=\"latest\">latest</a> -> "
        "tool 2.4.zip\r\n"
        "drwxr-xr-x    2 0        0            4096 Jan  1  2026 <a "
        "href=\"Archive/\">Archive</a>\r\n"
        "12-14-26  09:12AM               566 <a href=\"notes.txt\">notes.txt</a>\r\n";
    const QList<FtpEntry> entries = readFtpListing(page);
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries[0].name, "Archive");
    EXPECT_TRUE(entries[0].folder);
    EXPECT_EQ(entries[1].name, "pub");
    EXPECT_EQ(entries[2], (FtpEntry{"tool 2.4.zip", false, 2411840,
                                    "-rw-r--r--    1 0        0         2411840 Dec 14 09:12"}));
    EXPECT_EQ(entries[3].name, "latest");
    EXPECT_EQ(entries[3].size, -1);
    EXPECT_EQ(entries[4].size, 566);
}

using FakeListing = test::FakeFtpListing;

TEST(FtpFolderBrowser, KeepsTheLoginOutOfEveryAddress) {
    FakeListing source;
    FtpFolderBrowser browser(source);
    QList<int> messages;
    browser.listed = [&](int message) { messages << message; };

    browser.open("ftp://me:p%40ss@127.0.0.1:2121/pub");
    EXPECT_EQ(source.started, QStringList({"ftp://127.0.0.1:2121/pub/"}));
    EXPECT_EQ(source.logins, QStringList({"me:p@ss"}));
    source.finish(
        "<HTML><PRE>\r\n-rw-r--r-- 1 0 0 10 Dec 14 09:12 <a href=\"a.zip\">a.zip</a>\r\n");
    EXPECT_EQ(messages, QList<int>({0}));
    EXPECT_EQ(browser.folder(), "ftp://127.0.0.1:2121/pub/");
    ASSERT_EQ(browser.entries().size(), 1);

    // A chosen file stays chosen when its folder is listed again; its address has no login.
    browser.choose(browser.entries()[0], true);
    EXPECT_EQ(browser.chosen().keys(), QStringList({"ftp://127.0.0.1:2121/pub/a.zip"}));
    browser.open(browser.parentFolder());
    source.finish("<HTML><PRE>\r\n");
    browser.open("ftp://127.0.0.1:2121/pub/");
    source.finish(
        "<HTML><PRE>\r\n-rw-r--r-- 1 0 0 10 Dec 14 09:12 <a href=\"a.zip\">a.zip</a>\r\n");
    EXPECT_TRUE(browser.isChosen(browser.entries()[0]));
    EXPECT_EQ(source.logins.last(), "me:p@ss");
}

TEST(FtpFolderBrowser, ReportsListingsItCannotShow) {
    FakeListing source;
    FtpFolderBrowser browser(source);
    QList<int> messages;
    browser.listed = [&](int message) { messages << message; };
    browser.open("ftp://h/");
    source.finish({}, 2);
    browser.open("ftp://h/");
    source.finish({}, 4);
    browser.open("ftp://h/");
    source.finish({}, 5);
    // A listing past the cap is cut off and refused, not kept growing.
    browser.open("ftp://h/");
    source.handlers.data(QByteArray(FtpFolderBrowser::kMaxListingBytes, 'x'));
    source.handlers.data("more");
    EXPECT_FALSE(source.running);
    EXPECT_EQ(messages, QList<int>({287, 288, 150, 150}));
    EXPECT_TRUE(browser.entries().isEmpty());
}

}  // namespace
}  // namespace vantrel
