#include <gtest/gtest.h>

#include "common/safe_file_name.h"
#include "protocols/link_file_name.h"
#include "protocols/url_rec.h"

namespace vantrel {
namespace {

TURLRec parsed(const QString& address) {
    TURLRec rec;
    QString error;
    EXPECT_TRUE(rec.SetURL(address, &error))
        << address.toStdString() << ": " << error.toStdString();
    return rec;
}

TEST(URLModel, SplitsAddresses) {
    const struct {
        const char16_t* address;
        int protocol;
        const char16_t* host;
        int port;
        const char16_t* path;
        const char16_t* dir;
        const char16_t* fileName;
        bool dirURL;
        const char16_t* plain;
    } cases[] = {
        {u"host/file.zip", kHTTP, u"host", 80, u"/file.zip", u"", u"file.zip", false,
         u"http://host/file.zip"},
        {u"http://host", kHTTP, u"host", 80, u"/", u"", u"", true, u"http://host/"},
        {u"  HTTP://Host/Dir/X.htm \t", kHTTP, u"Host", 80, u"/Dir/X.htm", u"Dir", u"X.htm", false,
         u"http://Host/Dir/X.htm"},
        {u"URL:http://x/a", kHTTP, u"x", 80, u"/a", u"", u"a", false, u"http://x/a"},
        {u"gopher://host/x", kHTTP, u"host", 80, u"/x", u"", u"x", false, u"http://host/x"},
        {u"ftp://host:2121/pub/a%20b.zip", kFTP, u"host", 2121, u"/pub/a b.zip", u"pub", u"a b.zip",
         false, u"ftp://host:2121/pub/a b.zip"},
        {u"ftp://host/pub/dir/", kFTP, u"host", 21, u"/pub/dir/", u"pub/dir", u"", true,
         u"ftp://host/pub/dir/"},
        {u"https://host/a/b/c.iso", kHTTPS, u"host", 443, u"/a/b/c.iso", u"a/b", u"c.iso", false,
         u"https://host/a/b/c.iso"},
        {u"https://host:443/x", kHTTPS, u"host", 443, u"/x", u"", u"x", false, u"https://host/x"},
        {u"http://host:abc/x", kHTTP, u"host", 80, u"/x", u"", u"x", false, u"http://host/x"},
        {u"http://host/a b.htm", kHTTP, u"host", 80, u"/a%20b.htm", u"", u"a%20b.htm", false,
         u"http://host/a%20b.htm"},
        {u"mms://host/a b.asf", kMMS, u"host", 80, u"/a%20b.asf", u"", u"a%20b.asf", false,
         u"mms://host/a%20b.asf"},
        {u"mmst://host/a%20b.asf", kMMST, u"host", 1755, u"/a b.asf", u"", u"a b.asf", false,
         u"mmst://host/a b.asf"},
        {u"ftp://host/a b", kFTP, u"host", 21, u"/a b", u"", u"a b", false, u"ftp://host/a b"},
        {u"rtsp://host/a b.rm", kRTSP, u"host", 554, u"/a%20b.rm", u"", u"a%20b.rm", false,
         u"rtsp://host/a%20b.rm"},
        {u"pnm://host:7070/a b.ra", kPNM, u"host", 7070, u"/a b.ra", u"", u"a b.ra", false,
         u"pnm://host/a b.ra"},
        {u"http://host/\u00e4.zip", kHTTP, u"host", 80, u"/%C3%A4.zip", u"", u"%C3%A4.zip", false,
         u"http://host/%C3%A4.zip"},
        {u"ftp://host/%e4%41", kFTP, u"host", 21, u"/%E4A", u"", u"%E4A", false,
         u"ftp://host/%E4A"},
        {u"http://host/a&auml;b&ouml;c\\u003d.htm", kHTTP, u"host", 80, u"/aaboc=.htm", u"",
         u"aaboc=.htm", false, u"http://host/aaboc=.htm"},
        {u"file:///home/u/a b.txt", kFILE, u"", 80, u"/home/u/a b.txt", u"home/u", u"a b.txt",
         false, u"file:///home/u/a b.txt"},
        {u"file:///srv/share/", kFILE, u"", 80, u"/srv/share/", u"srv/share", u"", true,
         u"file:///srv/share/"},
        {u"bttp://x/\u00e4", kBTTP, u"", 80, u"x/\u00e4", u"x", u"\u00e4", false,
         u"bttp://x/\u00e4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.address).toStdString());
        const TURLRec rec = parsed(QString::fromUtf16(c.address));
        EXPECT_EQ(rec.Protocol(), c.protocol);
        EXPECT_EQ(rec.Host(), QString::fromUtf16(c.host));
        EXPECT_EQ(rec.Port(), c.port);
        EXPECT_EQ(rec.Path(), QString::fromUtf16(c.path));
        EXPECT_EQ(rec.Dir(), QString::fromUtf16(c.dir));
        EXPECT_EQ(rec.FileName(), QString::fromUtf16(c.fileName));
        EXPECT_EQ(rec.DirURL(), c.dirURL);
        EXPECT_EQ(rec.GetURL(false), QString::fromUtf16(c.plain));
        EXPECT_EQ(rec.URL(), rec.GetURL(false));
    }
}

TEST(URLModel, TheProxyFormCarriesTheFTPLoginAndTheRTSPPort) {
    TURLRec rec = parsed(QStringLiteral("ftp://host:2121/pub/a%20b.zip"));
    EXPECT_EQ(rec.GetURL(true), "ftp://host:2121/pub/a%20b.zip");
    rec.SetUserName(QStringLiteral("user"));
    rec.SetPassword(QStringLiteral("pw"));
    EXPECT_EQ(rec.GetURL(true), "ftp://user:pw@host:2121/pub/a%20b.zip");
    EXPECT_EQ(rec.GetURL(false), "ftp://host:2121/pub/a b.zip");

    rec = parsed(QStringLiteral("rtsp://host/x"));
    EXPECT_EQ(rec.GetURL(true), "rtsp://host:554/x");
    EXPECT_EQ(rec.GetURL(false), "rtsp://host/x");

    rec = parsed(QStringLiteral("mms://host:8080/live"));
    EXPECT_EQ(rec.GetURL(true), "http://host:8080/live");
    EXPECT_EQ(rec.GetURL(false), "mms://host:8080/live");

    // Credentials never appear outside the FTP proxy form.
    rec = parsed(QStringLiteral("http://u:p@host/x"));
    EXPECT_EQ(rec.GetURL(true), "http://host/x");
}

TEST(URLModel, CredentialsComeFromTheAddressOrStayAsTheyWere) {
    TURLRec rec = parsed(QStringLiteral("ftp://user:pa:ss@host/f"));
    EXPECT_EQ(rec.UserName(), "user");
    EXPECT_EQ(rec.Password(), "pa:ss");
    EXPECT_EQ(rec.Host(), "host");

    ASSERT_TRUE(rec.SetURL(QStringLiteral("ftp://other/g")));
    EXPECT_EQ(rec.UserName(), "user");
    EXPECT_EQ(rec.Password(), "pa:ss");

    ASSERT_TRUE(rec.SetURL(QStringLiteral("ftp://anna@host/")));
    EXPECT_EQ(rec.UserName(), "anna");
    EXPECT_EQ(rec.Password(), "");
}

TEST(URLModel, APasswordMayHoldAnAtSignAndEscapes) {
    TURLRec rec = parsed(QStringLiteral("ftp://user:p@ss@host/x"));
    EXPECT_EQ(rec.UserName(), "user");
    EXPECT_EQ(rec.Password(), "p@ss");
    EXPECT_EQ(rec.Host(), "host");

    rec = parsed(QStringLiteral("ftp://me%40mail.org:%2F%3A%C3%A4%E4@host/x"));
    EXPECT_EQ(rec.UserName(), "me@mail.org");
    EXPECT_EQ(rec.Password(), QString::fromUtf16(u"/:\u00e4\u00e4"));  // the lone %E4 as Latin-1

    // The proxy form escapes them again, so that it reads back to the same login.
    const QString proxyForm = rec.GetURL(true);
    EXPECT_EQ(proxyForm, "ftp://me%40mail.org:%2F:%C3%A4%C3%A4@host/x");
    const TURLRec back = parsed(proxyForm);
    EXPECT_EQ(back, rec);
}

TEST(URLModel, TheHostEndsAtTheQueryOrFragment) {
    TURLRec rec;
    rec.SetUserName(QStringLiteral("kept"));
    ASSERT_TRUE(rec.SetURL(QStringLiteral("http://host?mail=a@evil.example:81/x")));
    EXPECT_EQ(rec.Host(), "host");
    EXPECT_EQ(rec.Port(), 80);
    EXPECT_EQ(rec.Path(), "/?mail=a@evil.example:81/x");
    EXPECT_EQ(rec.UserName(), "kept");

    rec = parsed(QStringLiteral("http://host#top"));
    EXPECT_EQ(rec.Host(), "host");
    EXPECT_EQ(rec.Path(), "/#top");
}

TEST(URLModel, AnEmptyOrInvalidPortMeansTheSchemesOwn) {
    const struct {
        const char* address;
        int port;
    } cases[] = {
        {"ftp://host:/x", 21},
        {"https://host:/x", 443},
        {"rtsp://host:/x", 554},
        {"http://host:0/x", 80},
        {"ftp://host:65536/x", 21},
        {"ftp://host:4294967317/x", 21},  // 2^32 + 21: no wrap-around
        {"http://host:-80/x", 80},
        {"http://host:+81/x", 80},
        {"mmst://host:00000000000000000099/x", 99},
        {"pnm://host:65535/x", 65535},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsed(QString::fromLatin1(c.address)).Port(), c.port) << c.address;
}

TEST(URLModel, IPv6LiteralsAreHostsInBrackets) {
    TURLRec rec = parsed(QStringLiteral("http://[::1]:8080/x"));
    EXPECT_EQ(rec.Host(), "::1");
    EXPECT_EQ(rec.Port(), 8080);
    EXPECT_EQ(rec.Path(), "/x");
    EXPECT_EQ(rec.HostInURL(), "[::1]");
    EXPECT_EQ(rec.PortSuffix(), ":8080");
    EXPECT_EQ(rec.GetURL(), "http://[::1]:8080/x");

    rec = parsed(QStringLiteral("ftp://u:p@[2001:DB8::7]/f"));
    EXPECT_EQ(rec.Host(), "2001:DB8::7");
    EXPECT_EQ(rec.Port(), 21);
    EXPECT_EQ(rec.UserName(), "u");
    EXPECT_EQ(rec.GetURL(true), "ftp://u:p@[2001:DB8::7]/f");

    // A zone is written "%25" in an address; people also type a bare "%".
    for (const QString& address :
         {QStringLiteral("http://[fe80::1%25eth0]/"), QStringLiteral("http://[fe80::1%eth0]/")}) {
        rec = parsed(address);
        EXPECT_EQ(rec.Host(), "fe80::1%eth0");
        EXPECT_EQ(rec.GetURL(), "http://[fe80::1%25eth0]/");
    }
}

TEST(URLModel, RefusesWhatCannotBeAHost) {
    for (const char* address :
         {"http://[::1/x", "http://[1.2.3.4]/", "http://[::1]x/", "http://[::g]/", "http://[]/",
          "http://[fe80::1%25]/", "http://[fe80::1%25a b]/", "http://ho st/", "http://u@ host/"}) {
        TURLRec rec;
        QString error;
        EXPECT_FALSE(rec.SetURL(QString::fromLatin1(address), &error)) << address;
        EXPECT_FALSE(error.isEmpty()) << address;
    }
}

// A line break that reaches a request line or an FTP command ends it and starts a command of
// the address's choosing.
TEST(URLModel, RefusesControlCharactersThatWouldReachACommand) {
    const char* refused[] = {
        "http://host/a\r\nX-Injected: 1", "http://host/a\177b",       "http://ho\tst/",
        "ftp://host/a%0D%0ADELE%20b",     "ftp://host/a%00b",         "ftp://host/a%7F",
        "ftp://us%0Aer:pw@host/",         "ftp://user:p%0D%0A@host/", "http://user:%00@host/",
    };
    TURLRec rec = parsed(QStringLiteral("ftp://keep:me@site/dir/f.zip"));
    const TURLRec before = rec;
    for (const char* address : refused) {
        QString error;
        EXPECT_FALSE(rec.SetURL(QString::fromLatin1(address), &error)) << address;
        EXPECT_FALSE(error.isEmpty()) << address;
        EXPECT_EQ(rec, before) << address;
    }
    EXPECT_FALSE(rec.SetPath(QStringLiteral("/a\r\nb")));
    EXPECT_EQ(rec, before);

    // An HTTP path is sent as it is written, so its escapes are harmless; a line break at
    // either end is trimmed like a blank.
    EXPECT_EQ(parsed(QStringLiteral("http://host/a%0D%0Ab")).Path(), "/a%0D%0Ab");
    EXPECT_EQ(parsed(QStringLiteral("\r\nhttp://host/a\r\n")).Path(), "/a");
}

TEST(URLModel, AnFTPPathKeepsExactlyOneLevelOfEscapes) {
    const TURLRec rec = parsed(QStringLiteral("ftp://host/pub/50%25off%2541.txt"));
    EXPECT_EQ(rec.Path(), "/pub/50%25off%2541.txt");
    EXPECT_EQ(DecodeFTPArg(rec.FileName()), "50%off%41.txt");
    EXPECT_EQ(DecodeFTPArg(rec.Path()), "/pub/50%off%41.txt");
    EXPECT_EQ(rec.GetURL(), "ftp://host/pub/50%25off%2541.txt");
    EXPECT_EQ(DecodeFTPArg(parsed(QStringLiteral("ftp://host/%E4")).Path()), "/\xE4");
    // An escaped escape names a file whose name holds "%0D", not a line break.
    EXPECT_EQ(DecodeFTPArg(parsed(QStringLiteral("ftp://host/%250D%250A")).Path()), "/%0D%0A");
}

TEST(URLModel, ThePlainFormReadsBackToTheSameRecord) {
    for (const char16_t* address :
         {u"ftp://host/trailing%20%20", u"mmst://host/x%20", u"http://[fe80::1%25eth0]:81/a",
          u"http://host/&&auml;uml;&&&ouml;uml;uml;", u"ftp://host/a%2523b", u"http://host?q",
          u"ftp://host/%26auml;", u"rtsp://host/a%20b c", u"http://a://b/c", u"file:///x/y%41",
          u"mmst://host/%%2020", u"http://host:8080", u"bttp://\u00e4 b"}) {
        const TURLRec rec = parsed(QString::fromUtf16(address));
        TURLRec back = rec;
        ASSERT_TRUE(back.SetURL(rec.GetURL(false))) << rec.GetURL(false).toStdString();
        EXPECT_EQ(back, rec) << QString::fromUtf16(address).toStdString();
    }
}

TEST(URLModel, TheProxyFormHasNoBlank) {
    TURLRec rec = parsed(QStringLiteral("ftp://host/a%20b%23c%3Fd"));
    EXPECT_EQ(rec.Path(), "/a b#c?d");
    rec.SetUserName(QStringLiteral("u"));
    EXPECT_EQ(rec.GetURL(true), "ftp://u:@host/a%20b%23c%3Fd");
    EXPECT_EQ(parsed(QStringLiteral("pnm://host/a b")).GetURL(true), "pnm://host/a%20b");
}

TEST(URLModel, SetPathDerivesTheParts) {
    TURLRec rec = parsed(QStringLiteral("http://host/"));
    ASSERT_TRUE(rec.SetPath(QString()));
    EXPECT_EQ(rec.Path(), "/");
    EXPECT_TRUE(rec.DirURL());
    ASSERT_TRUE(rec.SetPath(QStringLiteral("/a/b c/")));
    EXPECT_EQ(rec.Path(), "/a/b%20c/");
    EXPECT_EQ(rec.Dir(), "a/b%20c");
    EXPECT_EQ(rec.FileName(), "");
    ASSERT_TRUE(rec.SetPath(QStringLiteral("/dir\\sub\\f.txt")));
    EXPECT_EQ(rec.Dir(), "dir\\sub");
    EXPECT_EQ(rec.FileName(), "f.txt");
    EXPECT_FALSE(rec.DirURL());
}

TEST(URLModel, PortSuffixNamesOnlyAPortThatIsNotTheDefault) {
    const struct {
        const char* address;
        const char* suffix;
    } cases[] = {
        {"http://h/", ""},     {"http://h:81/", ":81"}, {"mms://h:80/", ""},
        {"ftp://h:21/", ""},   {"ftp://h:80/", ":80"},  {"https://h:8443/", ":8443"},
        {"rtsp://h:554/", ""}, {"rtsp://h:80/", ":80"}, {"mmst://h:99/", ""},
        {"pnm://h:99/", ""},   {"file:///x", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsed(QString::fromLatin1(c.address)).PortSuffix(), c.suffix) << c.address;
}

TEST(DecodeFTPArg, DecodesEscapesButNoControlByte) {
    const struct {
        const char* text;
        QByteArray argument;
    } cases[] = {
        {"", ""},
        {"%20name", "/ name"},
        {" name", "/ name"},
        {"a%2", "a%2"},
        {"a%zz%4", "a%zz%4"},
        {"dir/%41%e4", "dir/A\xE4"},
        {"%00%0d%0A%7f", "%00%0d%0A%7f"},
        {"100%", "100%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeFTPArg(QString::fromLatin1(c.text)), c.argument) << c.text;
}

TEST(LinkFileName, ProposesTheLastPartOfThePath) {
    const struct {
        const char16_t* address;
        bool decode;
        const char16_t* name;
    } cases[] = {
        {u"http://host/dir/file.zip", false, u"file.zip"},
        {u"http://host/a%20b.zip", false, u"a%20b.zip"},
        {u"http://host/a%20b.zip", true, u"a b.zip"},
        {u"http://host/%C3%A4%E4.txt", true, u"\u00e4\u00e4.txt"},
        {u"http://host/f.zip?x=1/y.exe", true, u"f.zip"},
        {u"http://host/f.zip#frag", true, u"f.zip"},
        {u"http://host/f#1.zip", true, u"f#1.zip"},
        {u"ftp://host/pub\\win\\f.exe", true, u"f.exe"},
        {u"http://www.example.com", true, u"www.example.com"},
        {u"http://www.example.com/", true, u"www.example.com"},
        {u"http://host/dir/", true, u""},
        {u"http://a/get?u=http://b/f.zip", true, u"f.zip"},
        {u"http://a//b//", true, u"download.dat"},
        {u"ftp://host/c:file.txt", true, u"c_3Afile.txt"},
        // Names that would leave the folder or hide in it.
        {u"http://host/..", true, u""},
        {u"http://host/%2e%2e", true, u""},
        {u"http://host/x/%2e%2e%2f%2e%2e%2fetc%2fpasswd", true, u"passwd"},
        {u"http://host/..%5C..%5Cwin.ini", true, u"win.ini"},
        {u"http://host/.bashrc", true, u"bashrc"},
        {u"http://host/a%0Ab%00.txt", true, u"a_b_.txt"},
        {u"http://host/%E2%80%AEcod.exe", true, u"_cod.exe"},
        {u"http://a//b//..", true, u"download.dat"},
    };
    for (const auto& c : cases) {
        const QString address = QString::fromUtf16(c.address);
        EXPECT_EQ(LinkFileName(address, c.decode), QString::fromUtf16(c.name))
            << address.toStdString() << (c.decode ? " decoded" : "");
    }
}

TEST(LinkFileName, CutsALongNameAndKeepsItsExtension) {
    const QString name = LinkFileName(
        QStringLiteral("http://host/") + QString(300, u'\u00e9') + QStringLiteral(".tar.gz"), true);
    EXPECT_TRUE(isSafeFileName(name));
    EXPECT_TRUE(name.endsWith(QStringLiteral("\u00e9.gz")));
    EXPECT_LE(name.toUtf8().size(), kMaxFileNameBytes);
}

}  // namespace
}  // namespace vantrel
