// What FTP servers write, read back: replies in any pieces, passive ports, sizes, dates,
// listing lines, and the one-time passwords of RFC 2289.

#include <gtest/gtest.h>

#include "protocols/ftp_listing.h"
#include "protocols/ftp_reply.h"
#include "protocols/otp_md5.h"

namespace vantrel {
namespace {

std::vector<FtpReply> readAll(FtpReplyReader& reader, const QByteArray& bytes, qsizetype piece) {
    std::vector<FtpReply> replies;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        EXPECT_TRUE(reader.feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)),
                                replies));
    return replies;
}

// A reply split over reads, one byte at a time or several in one read, multi-line or not,
// comes out whole and in order.
TEST(FtpReplyReader, AssemblesRepliesHoweverTheyAreCut) {
    const QByteArray stream =
        "220-Welcome\r\n220-  230 is not the end\r\n220 ready\r\n"
        "331 Password required\r\n"
        "211-Features:\n SIZE\n211 End\n"
        "150 Opening (123 bytes)\r\n226 Transfer complete\r\n";
    for (const qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(7), stream.size()}) {
        FtpReplyReader reader;
        const std::vector<FtpReply> replies = readAll(reader, stream, piece);
        ASSERT_EQ(replies.size(), 5u) << "pieces of " << piece;
        EXPECT_EQ(replies[0].code, 220);
        EXPECT_EQ(replies[0].text, "220-Welcome\r\n220-  230 is not the end\r\n220 ready");
        EXPECT_EQ(replies[1].code, 331);
        EXPECT_EQ(replies[2].text, "211-Features:\r\n SIZE\r\n211 End");
        EXPECT_EQ(replies[3].type(), 1);
        EXPECT_EQ(replies[4].code, 226);
    }
}

TEST(FtpReplyReader, RefusesLinesAndRepliesBeyondTheBounds) {
    FtpReplyReader endless;
    std::vector<FtpReply> replies;
    EXPECT_FALSE(endless.feed(QByteArray(FtpReplyReader::kMaxLine + 10, 'x'), replies));
    EXPECT_FALSE(endless.feed("220 late\r\n", replies)) << "a reader that failed stays failed";

    FtpReplyReader longReply;
    QByteArray many = "220-start\r\n";
    while (many.size() <= FtpReplyReader::kMaxReply)
        many += QByteArray(100, 'y') + "\r\n";
    EXPECT_FALSE(longReply.feed(many, replies));
    EXPECT_TRUE(replies.empty());
}

TEST(FtpPassive, OnlyThePortIsTaken) {
    const struct {
        const char* reply;
        int port;  // 0: none
    } pasv[] = {
        {"227 Entering Passive Mode (192,168,1,5,19,137)", 5001},
        {"227 Entering Passive Mode (127,0,0,2,4,1).", 1025},
        {"227 Entering Passive Mode 10,0,0,1,0,21", 21},
        {"227 =127,0,0,1,200,10", 51210},
        {"227 Entering Passive Mode (1,2,3,4,256,1)", 0},
        {"227 Entering Passive Mode (1,2,3,4,0,0)", 0},
        {"227 Entering Passive Mode", 0},
        {"227 (1,2,3,4,5)", 0},
    };
    for (const auto& c : pasv)
        EXPECT_EQ(ParsePasvPort(c.reply).value_or(0), c.port) << c.reply;

    const struct {
        const char* reply;
        int port;
    } epsv[] = {
        {"229 Entering Extended Passive Mode (|||6446|)", 6446},
        {"229 Extended (!!!65535!)", 65535},
        {"229 (|||65536|)", 0},
        {"229 (|||0|)", 0},
        {"229 (||6446|)", 0},
        {"229 (|||6446", 0},
        {"229 no port", 0},
    };
    for (const auto& c : epsv)
        EXPECT_EQ(ParseEpsvPort(c.reply).value_or(0), c.port) << c.reply;
}

TEST(FtpReplies, SizesAndDatesAreBounded) {
    EXPECT_EQ(ParseSizeReply("213 123456789012").value_or(-1), 123456789012);
    EXPECT_FALSE(ParseSizeReply("213 99999999999999999999999"));
    EXPECT_FALSE(ParseSizeReply("550 Could not get file size."));
    EXPECT_EQ(ParseOpeningSize("150 Opening BINARY mode data connection for f (12345 bytes)").value_or(-1),
              12345);
    EXPECT_FALSE(ParseOpeningSize("150 Opening (99999999999999999999999 bytes)"));
    EXPECT_FALSE(ParseOpeningSize("150 Opening 12345 bytes)"));
    EXPECT_EQ(ParseMdtmReply("213 20240102150405"), "Tue, 02 Jan 2024 15:04:05 GMT");
    EXPECT_EQ(ParseMdtmReply("213 20241399000000"), "");
    EXPECT_EQ(ParseMdtmReply("550 no"), "");
    // The log-on folder: quoted, a quote inside written twice; only a whole path counts.
    EXPECT_EQ(ParsePwdReply("257 \"/home/u\" is the current directory"), "/home/u");
    EXPECT_EQ(ParsePwdReply("257 \"/a \"\"b\"\"\" created"), "/a \"b\"");
    EXPECT_EQ(ParsePwdReply("257 \"SYS$DISK:[HOME]\""), "");
    EXPECT_EQ(ParsePwdReply("257 \"/unterminated"), "");
    EXPECT_EQ(ParsePwdReply("550 \"/\" no"), "");
}

const QDate kToday(2024, 3, 15);

TEST(FtpListing, LinesGiveNameKindSizeAndDate) {
    const struct {
        const char* line;
        const char* name;
        bool folder;
        qint64 size;  // -1 none
        const char* date;  // HTTP date, "" none
    } cases[] = {
        {"-rw-r--r--   1 ftp ftp   1048576 Jan 05 12:30 file.zip", "file.zip", false, 1048576,
         "Fri, 05 Jan 2024 12:30:00 GMT"},
        // Without a year a date in the future is last year's.
        {"-rw-r--r--   1 ftp ftp   10 Dec 24 08:00 gift.txt", "gift.txt", false, 10,
         "Sun, 24 Dec 2023 08:00:00 GMT"},
        {"-rw-r--r--   1 ftp ftp   10 Mar 16 08:00 tomorrow.txt", "tomorrow.txt", false, 10,
         "Sat, 16 Mar 2024 08:00:00 GMT"},
        {"drwxr-xr-x   2 ftp ftp   4096 Feb 29  2020 old dir", "old dir", true, -1,
         "Sat, 29 Feb 2020 00:00:00 GMT"},
        {"-rw-r--r-- 1 owner 77 Jan 1 2001 no group", "no group", false, 77,
         "Mon, 01 Jan 2001 00:00:00 GMT"},
        {"lrwxrwxrwx   1 ftp ftp   7 Jan 05 12:30 latest -> v1.2/", "latest", false, -1,
         "Fri, 05 Jan 2024 12:30:00 GMT"},
        {"-rw-r--r--   1 ftp ftp 99999999999999999999 Jan 05 12:30 huge", "huge", false, -1,
         "Fri, 05 Jan 2024 12:30:00 GMT"},
        {"01-02-23  10:00AM       <DIR>          Windows Folder", "Windows Folder", true, -1,
         "Mon, 02 Jan 2023 10:00:00 GMT"},
        {"12-31-99  01:15PM              1234 report.doc", "report.doc", false, 1234,
         "Fri, 31 Dec 1999 13:15:00 GMT"},
    };
    for (const auto& c : cases) {
        const auto entry = ParseListingLine(c.line, kToday);
        ASSERT_TRUE(entry) << c.line;
        EXPECT_EQ(entry->name, c.name) << c.line;
        EXPECT_EQ(entry->folder, c.folder) << c.line;
        EXPECT_EQ(entry->size.value_or(-1), c.size) << c.line;
        EXPECT_EQ(HttpDate(entry->modified), c.date) << c.line;
    }
    EXPECT_EQ(ParseListingLine("lrwxrwxrwx 1 a a 7 Jan 05 12:30 latest -> v1.2/", kToday)->linkTarget,
              "v1.2/");
    for (const char* other : {"total 12", "", "226 Transfer complete", "-rw-r--r-- 1 a a 5 Foo 1 12:00 x"})
        EXPECT_FALSE(ParseListingLine(other, kToday)) << other;
}

// Names from a server are text in the page and relative links: none can break out of its
// attribute, name another scheme or leave the folder.
TEST(FtpListing, PageEscapesNamesAndLinksRelatively) {
    FtpListingPage page(kToday);
    const QByteArray listing =
        "total 3\r\n"
        "drwxr-xr-x 2 ftp ftp 4096 Jan 05 12:30 sub dir\r\n"
        "-rw-r--r-- 1 ftp ftp 12 Jan 05 12:30 a\"><script>x</script>.txt\r\n"
        "-rw-r--r-- 1 ftp ftp 12 Jan 05 12:30 javascript:alert(1)\r\n"
        "-rw-r--r-- 1 ftp ftp 12 Jan 05 12:30 ..\r\n"
        "-rw-r--r-- 1 ftp ftp 12 Jan 05 12:30 <tail";
    QByteArray html;
    for (const char c : listing)
        html += page.feed(QByteArrayView(&c, 1));
    html += page.finish();
    EXPECT_EQ(html,
              "<HTML><PRE>\r\n"
              "total 3\r\n"
              "drwxr-xr-x 2 ftp ftp 4096 Jan 05 12:30 <a href=\"sub%20dir/\">sub dir</a>\r\n"
              "-rw-r--r-- 1 ftp ftp 12 Jan 05 12:30 <a "
              "href=\"a%22%3E%3Cscript%3Ex%3C%2Fscript%3E.txt\">a&quot;&gt;&lt;script&gt;x&lt;/"
              "script&gt;.txt</a>\r\n"
              "-rw-r--r-- 1 ftp ftp 12 Jan 05 12:30 <a "
              "href=\"javascript%3Aalert%281%29\">javascript:alert(1)</a>\r\n"
              "-rw-r--r-- 1 ftp ftp 12 Jan 05 12:30 <a href=\"%2E%2E\">..</a>\r\n"
              "-rw-r--r-- 1 ftp ftp 12 Jan 05 12:30 <a href=\"%3Ctail\">&lt;tail</a>\r\n");
}

// A line longer than the bound is shown cut and never held whole; the lines after it are
// whole again.
TEST(FtpListing, AHugeLineIsCutNotBuffered) {
    FtpListingPage page(kToday);
    const QByteArray huge = "-rw-r--r-- 1 a a 1 Jan 05 12:30 " + QByteArray(100 * 1024, 'n') + "\r\n";
    QByteArray html;
    for (qsizetype at = 0; at < huge.size(); at += 1000)
        html += page.feed(QByteArrayView(huge).sliced(at, std::min<qsizetype>(1000, huge.size() - at)));
    html += page.feed("-rw-r--r-- 1 a a 1 Jan 05 12:30 next\r\n");
    html += page.finish();
    EXPECT_LT(html.size(), FtpListingPage::kMaxLine + 200);
    EXPECT_TRUE(html.endsWith("<a href=\"next\">next</a>\r\n"));
}

TEST(FtpListing, TheListingOfOneFileTellsItsSize) {
    int lines = 0;
    const auto entry = FindListingEntry(
        "-rw-r--r-- 1 ftp ftp 5000 Jan 05 12:30 /pub/File.ZIP\r\n", "file.zip", kToday, &lines);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->size.value_or(-1), 5000);
    EXPECT_EQ(lines, 1);
    EXPECT_FALSE(FindListingEntry("-rw-r--r-- 1 a a 1 Jan 05 12:30 afile.zip\r\n"
                                  "-rw-r--r-- 1 a a 1 Jan 05 12:30 other\r\n",
                                  "file.zip", kToday, &lines));
    EXPECT_EQ(lines, 2);
}

// The MD5 test vectors of RFC 2289, appendix C.
TEST(OtpMd5, MatchesTheRfcVectors) {
    const struct {
        const char* secret;
        const char* seed;
        int count;
        const char* password;
    } vectors[] = {
        {"This is a test.", "TeSt", 0, "9e876134d90499dd"},
        {"This is a test.", "TeSt", 1, "7965e05436f5029f"},
        {"This is a test.", "TeSt", 99, "50fe1962c4965880"},
        {"AbCdEfGhIjK", "alpha1", 0, "87066dd9644bf206"},
        {"AbCdEfGhIjK", "alpha1", 1, "7cd34c1040add14b"},
        {"AbCdEfGhIjK", "alpha1", 99, "5aa37a81f212146c"},
        {"OTP's are good", "correct", 0, "f205753943de4cf9"},
        {"OTP's are good", "correct", 1, "ddcdac956f234937"},
        {"OTP's are good", "correct", 99, "b203e28fa525be47"},
    };
    for (const auto& v : vectors)
        EXPECT_EQ(OtpMd5Password({v.count, v.seed}, v.secret), v.password) << v.seed << " " << v.count;
}

TEST(OtpMd5, FindsTheChallengeInAReply) {
    const auto challenge = FindOtpMd5Challenge("331 Response to otp-md5 499 ke1234 required.");
    ASSERT_TRUE(challenge);
    EXPECT_EQ(challenge->count, 499);
    EXPECT_EQ(challenge->seed, "ke1234");
    EXPECT_FALSE(FindOtpMd5Challenge("331 Password required for user."));
    EXPECT_FALSE(FindOtpMd5Challenge("331 otp-md5 99999 seed"));
    EXPECT_FALSE(FindOtpMd5Challenge("331 otp-md5 12 "));
}

}  // namespace
}  // namespace vantrel
