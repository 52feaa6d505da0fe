// The clean-ups of a typed address and the names proposed from it.

#include "shell/address_text.h"

#include <gtest/gtest.h>

#include "protocols/link_file_name.h"
#include "protocols/percent_coding.h"
#include "shell/properties_closing.h"

namespace vantrel {
namespace {

TEST(AddressTextTest, DecodeKeepsNulAndOtherPercentsAndDropsLineBreaks) {
    const struct {
        const char* typed;
        const char* decoded;
    } cases[] = {
        {"  http://h/a%20b.zip ", "http://h/a b.zip"},
        {"http://h/a%2fb%2Fc", "http://h/a/b/c"},
        {"http://h/100%", "http://h/100%"},
        {"http://h/%zz%4", "http://h/%zz%4"},
        {"http://h/x%00y", "http://h/x%00y"},    // a NUL never enters the address
        {"http://h/%2541", "http://h/%41"},      // a decoded byte is not read again
        {"http://h/%%41", "http://h/%A"},
        {"http://h/a\r\nb", "http://h/ab"},
        {"http://h/%C3%A9t%C3%A9", "http://h/\xC3\xA9t\xC3\xA9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeAddress(QString::fromUtf8(c.typed)), QString::fromUtf8(c.decoded))
            << c.typed;
    EXPECT_EQ(EncodeAddress("http://h/a b#c"), "http://h/a%20b%23c");
}

TEST(AddressTextTest, SplitCredentialsTakesTheLoginOfTheHostOnly) {
    const auto login = SplitCredentials("http://joe:s3:cret@host/a.zip");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->address, "http://host/a.zip");
    EXPECT_EQ(login->user, "joe");
    EXPECT_EQ(login->password, "s3:cret");

    const auto userOnly = SplitCredentials("ftp://anna@host");
    ASSERT_TRUE(userOnly);
    EXPECT_EQ(userOnly->address, "ftp://host");
    EXPECT_EQ(userOnly->user, "anna");
    EXPECT_TRUE(userOnly->password.isEmpty());

    // A password holding "@" ends at the host's last "@"; an "@" in the path is not a login
    // and must not swallow the host.
    const auto atInPassword = SplitCredentials("http://u:p@ss@host/a@b.zip");
    ASSERT_TRUE(atInPassword);
    EXPECT_EQ(atInPassword->address, "http://host/a@b.zip");
    EXPECT_EQ(atInPassword->password, "p@ss");

    EXPECT_FALSE(SplitCredentials("http://host/a@b"));
    EXPECT_FALSE(SplitCredentials("mirror.host/a@b"));

    const auto longPassword = SplitCredentials("http://u:" + QString(300, u'x') + "@h/");
    ASSERT_TRUE(longPassword);
    EXPECT_EQ(longPassword->password.size(), 255);
}

TEST(AddressTextTest, PrefixesDoubledOnlyOrMissing) {
    EXPECT_EQ(RemoveDoubledPrefix("http://http://host/a.zip"), "http://host/a.zip");
    EXPECT_EQ(RemoveDoubledPrefix("FTP://ftp://host/a.zip"), "ftp://host/a.zip");
    EXPECT_EQ(RemoveDoubledPrefix("http://host/get?u=http://b/"), "http://host/get?u=http://b/");

    EXPECT_TRUE(isOnlyKnownPrefix(u"RTSP://"));
    EXPECT_FALSE(isOnlyKnownPrefix(u"rtsp://h"));

    const struct {
        const char* typed;
        const char* stored;
    } schemes[] = {
        {"ftpserver/pub/a.zip", "ftp://ftpserver/pub/a.zip"},
        {"httpbin.org/a.zip", "http://httpbin.org/a.zip"},
        {"https-mirror.org/a", "https://https-mirror.org/a"},
        {"mirror.host/a.zip", "mirror.host/a.zip"},
        {"MMS://host/stream", "MMS://host/stream"},
    };
    for (const auto& s : schemes)
        EXPECT_EQ(CompleteScheme(s.typed), s.stored) << s.typed;
}

TEST(AddressTextTest, ClosingAddressCleansAndTakesTheLoginOut) {
    const ClosingAddress plain = closingAddress(" http://http://h/a b.zip", false);
    EXPECT_EQ(plain.address, "http://h/a%20b.zip");
    EXPECT_FALSE(plain.user);

    const ClosingAddress login = closingAddress("ftp://me:pw@h/pub/a.zip", true);
    EXPECT_EQ(login.address, "ftp://h/pub/a.zip");
    EXPECT_EQ(login.user, "me");
    EXPECT_EQ(login.password, "pw");

    EXPECT_EQ(closingAddress("ftpserver/pub/a.zip", true).address, "ftp://ftpserver/pub/a.zip");
}

TEST(AddressTextTest, FileNamesFromAddressesAndQueries) {
    EXPECT_EQ(LinkFileName("http://host/dir/a.zip?x=1", true), "a.zip");
    EXPECT_EQ(LinkFileName("http://host/page#top", true), "page");
    EXPECT_EQ(LinkFileName("http://a.b", true), "a.b");
    EXPECT_EQ(LinkFileName("http://host/c:d.txt", true), "c_3Ad.txt");

    const QString accepting = "ZIP RAR EXE COM";
    const struct {
        const char* address;
        const char* name;
        const char* proposed;
    } cases[] = {
        {"http://host/get.php?file=abc.zip&x=1", "get.php", "abc.zip"},
        {"http://host/get.php?f=a.zipper", "get.php", "get.php"},
        {"http://host/get.php?f=a.zipper&g=b.rar", "get.php", "b.rar"},
        {"http://host/get.php?f=a%2Ezip", "get.php", "a.zip"},
        {"http://host/get.php?f=x.com", "get.php", "get.php"},  // COM is never looked for
        {"http://host/a.exe?f=b.zip", "a.exe", "a.exe"},        // already an accepted type
        {"http://host/get.php", "get.php", "get.php"},          // no query
        // A name from outside is one file name: no folder, no way out of the target.
        {"http://host/get.php?f=..%5C..%5Cevil.zip", "get.php", "evil.zip"},
        {"http://host/get.php?f=%0Aa.zip", "get.php", "a.zip"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameFromQuery(c.address, c.name, true, accepting), c.proposed) << c.address;
    EXPECT_EQ(NameFromQuery("http://host/get.php?file=abc.zip", "get.php", false, accepting),
              "get.php");
}

TEST(AddressTextTest, FtpFolders) {
    const struct {
        const char* address;
        bool folder;
    } cases[] = {
        {"ftp://host/pub/", true},   {"FTP://host", true},         {"ftp://host/pub/linux", true},
        {"ftp://host/pub/a.zip", false}, {"http://host/pub/", false}, {"ftp://h.org/README", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsFTPFolder(c.address), c.folder) << c.address;
}

}  // namespace
}  // namespace vantrel
