#include <gtest/gtest.h>

#include "protocols/chunked_decoder.h"
#include "protocols/http_date.h"
#include "protocols/http_request.h"
#include "protocols/http_response_header.h"
#include "protocols/redirect_target.h"

namespace vantrel {
namespace {

// --- Requests -------------------------------------------------------------------------------

// An FTP address asked of an HTTP proxy holds its login; the log shows the user, never the
// password.
TEST(HttpRequest, TheLogNeverShowsAnFtpPasswordInTheRequestLine) {
    HttpRequestFields fields;
    ASSERT_TRUE(fields.url.SetURL("ftp://me:s3cr%40t@ftp.example/pub/f.zip"));
    fields.proxyType = 1;
    const QByteArray request = BuildHttpRequest(fields);
    ASSERT_TRUE(request.startsWith("GET ftp://me:s3cr%40t@ftp.example/pub/f.zip HTTP/1.1\r\n"));
    const QString logged = LoggableRequestHeader(request);
    EXPECT_TRUE(logged.startsWith("GET ftp://me:***@ftp.example/pub/f.zip HTTP/1.1\n")) << logged.toStdString();
    EXPECT_FALSE(logged.contains("s3cr"));
}

HttpRequestFields fieldsFor(const QString& address) {
    HttpRequestFields fields;
    EXPECT_TRUE(fields.url.SetURL(address));
    fields.defaultUserAgent = "Agent/1";
    return fields;
}

QString requestText(const HttpRequestFields& fields) {
    return QString::fromUtf8(BuildHttpRequest(fields));
}

TEST(HttpRequest, DirectFormInTheOrderServersHaveAlwaysSeen) {
    HttpRequestFields fields = fieldsFor("http://host:8080/dir/f.zip?x=1");
    fields.referer = "http://page/";
    fields.acceptGzip = true;
    EXPECT_EQ(requestText(fields),
              "GET /dir/f.zip?x=1 HTTP/1.1\r\n"
              "Accept: */*\r\n"
              "Referer: http://page/\r\n"
              "Accept-Encoding: gzip\r\n"
              "User-Agent: Agent/1\r\n"
              "Host: host:8080\r\n"
              "Pragma: no-cache\r\n"
              "\r\n");
}

TEST(HttpRequest, RangesAskForWhatIsMissing) {
    const struct {
        qint64 regetPos, regetTo, curPos;
        bool resumed, openEnded, fromZero;
        const char* lines;
    } cases[] = {
        {1000, 1999, 1000, false, false, false,
         "Range: bytes=1000-1999\r\nRequest-Range: bytes=1000-1999\r\n"},
        {1000, 1999, 1000, false, true, false,
         "Range: bytes=1000-\r\nRequest-Range: bytes=1000-\r\n"},
        {0, -22, 0, false, false, false, "Range: bytes=-22\r\nRequest-Range: bytes=-22\r\n"},
        {1000, 9999, 6000, true, false, false,
         "Range: bytes=6000-9999\r\nRequest-Range: bytes=6000-9999\r\n"},
        {0, 0, 0, false, false, true, "Range: bytes=0-\r\nRequest-Range: bytes=0-\r\n"},
        {0, 0, 0, false, false, false, ""},
    };
    for (const auto& c : cases) {
        HttpRequestFields fields = fieldsFor("http://h/f");
        fields.regetPos = c.regetPos;
        fields.regetTo = c.regetTo;
        fields.curPos = c.curPos;
        fields.resumed = c.resumed;
        fields.openEndedRange = c.openEnded;
        fields.rangeFromZero = c.fromZero;
        const QString text = requestText(fields);
        const qsizetype at = text.indexOf("Range:");
        const QString ranges = at < 0 ? QString() : text.mid(at, text.indexOf("User-Agent") - at);
        EXPECT_EQ(ranges, c.lines) << c.regetPos << " " << c.regetTo;
    }
}

TEST(HttpRequest, ProxyFormCarriesTheWholeAddressAndNoCompression) {
    HttpRequestFields fields = fieldsFor("http://me:pw@host/f.zip");
    fields.sendCredentials = true;
    fields.proxyType = 1;
    fields.proxyUser = "proxyuser";
    fields.proxyPassword = "proxypw";
    fields.acceptGzip = true;
    const QString text = requestText(fields);
    EXPECT_TRUE(text.startsWith("GET http://host/f.zip HTTP/1.1\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Authorization: Basic bWU6cHc=\r\n"));
    EXPECT_TRUE(text.contains("Proxy-Authorization: Basic cHJveHl1c2VyOnByb3h5cHc=\r\n"));
    EXPECT_TRUE(text.contains("Proxy-Connection: Keep-Alive\r\nCache-Control: no-cache\r\n"));
    EXPECT_FALSE(text.contains("Accept-Encoding"));
}

TEST(HttpRequest, ALoginIsSentOnlyToItsOrigin) {
    HttpRequestFields fields = fieldsFor("http://me:pw@host/f.zip");
    EXPECT_FALSE(requestText(fields).contains("Authorization"));
    fields.sendCredentials = true;
    EXPECT_TRUE(requestText(fields).contains("Authorization: Basic bWU6cHc=\r\n"));
}

TEST(HttpRequest, ARawRequestAlwaysHasExactlyOneHost) {
    const struct {
        const char* raw;
        const char* host;
    } cases[] = {
        {"Accept: a/b\r\nX-Custom: 1", "Host: h:81\r\n"},
        {"Accept: a/b\r\nhost: other\r\nHost: third\r\n", "host: other\r\n"},
    };
    for (const auto& c : cases) {
        HttpRequestFields fields = fieldsFor("http://h:81/f");
        fields.rawRequest = c.raw;
        fields.postData = "a=1";
        const QString text = requestText(fields);
        EXPECT_TRUE(text.startsWith("POST http://h:81/f HTTP/1.1\r\n")) << text.toStdString();
        EXPECT_EQ(text.count("ost:", Qt::CaseInsensitive), 1) << text.toStdString();
        EXPECT_TRUE(text.contains(c.host)) << text.toStdString();
        EXPECT_TRUE(text.endsWith("\r\n\r\na=1")) << text.toStdString();
    }
}

TEST(HttpRequest, SecretsNeverReachTheLog) {
    HttpRequestFields fields = fieldsFor("http://me:pw@host/f.zip");
    fields.sendCredentials = true;
    fields.cookie = "session=abc";
    fields.proxyType = 1;
    fields.proxyUser = "u";
    fields.postData = "password=hunter2";
    const QString logged = LoggableRequestHeader(BuildHttpRequest(fields));
    EXPECT_TRUE(logged.contains("Authorization: ***"));
    EXPECT_TRUE(logged.contains("Proxy-Authorization: ***"));
    EXPECT_TRUE(logged.contains("Cookie: ***"));
    for (const char* secret : {"bWU6cHc", "session=abc", "hunter2", "\r"})
        EXPECT_FALSE(logged.contains(secret)) << secret;
}

TEST(HttpRequest, EverySecretFieldIsMaskedWhateverItsCase) {
    const struct {
        const char* line;
        const char* logged;
    } cases[] = {
        {"Authorization: Basic bWU6cHc=", "Authorization: ***"},
        {"proxy-authorization : Basic x", "proxy-authorization : ***"},
        {"Cookie: a=1", "Cookie: ***"},
        {"SET-COOKIE: id=2; Path=/", "SET-COOKIE: ***"},
        {"X-Cookie: seen", "X-Cookie: seen"},
        {"Content-Type: text/plain", "Content-Type: text/plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(maskSecretFields(c.line), c.logged) << c.line;
    EXPECT_EQ(maskSecretFields("A: 1\nCookie: x\nB: 2"), "A: 1\nCookie: ***\nB: 2");
    // A received header block, whatever its servers end its lines with.
    EXPECT_EQ(maskSecretFields("A: 1\r\nCookie: x\r\nB: 2\rSet-Cookie: y\r\r"),
              "A: 1\r\nCookie: ***\r\nB: 2\rSet-Cookie: ***\r\r");
}

// --- Response headers -----------------------------------------------------------------------

struct Scanned {
    HeaderScanner::State state;
    QByteArray header, body;
};

// Feeds the bytes as reads of `piece` bytes until the header is complete; the body is what
// the scanner kept plus the reads not fed to it.
Scanned scanInPieces(const QByteArray& bytes, qsizetype piece) {
    HeaderScanner scanner;
    qsizetype at = 0;
    for (; at < bytes.size() && scanner.state() == HeaderScanner::State::kIncomplete; at += piece)
        scanner.feed(bytes.constData() + at, std::min(piece, bytes.size() - at));
    return {scanner.state(), scanner.header(), scanner.body() + bytes.mid(at)};
}

TEST(HeaderScanner, FindsTheEndInEveryFormAndPieceSize) {
    const struct {
        QByteArray bytes;
        qsizetype headerLength;
        QList<qsizetype> pieces;  // read sizes to try besides the whole answer at once
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nA: 1\r\n\r\nbody", 25, {1, 2, 7}},
        {"HTTP/1.0 200 OK\nA: 1\n\nbody", 22, {1, 2, 7}},
        {"HTTP/1.0 200 OK\rA: 1\r\rbody", 22, {1, 2, 7}},
        {"HTTP/1.0 200 OK\n\r\nbody", 18, {1, 2, 7}},
        // A Content-Range line after the blank line still belongs to the header, also when
        // the read ends inside its name (reads of 24 end after "Cont").
        {"HTTP/1.1 206 X\r\n\r\nContent-Range: bytes 0-3/4\r\n\r\nbody", 48, {24}},
        // The first blank line of a multipart answer ends only the outer header.
        {"HTTP/1.1 206 X\r\nContent-Type: multipart/byteranges; boundary=XY\r\n\r\n--XY\r\n"
         "Content-Range: bytes 0-3/4\r\n\r\nbody",
         103,
         {1, 2, 7}},
        // ... also when that blank line arrives in parts ("\n\r\n", then "\r").
        {"HTTP/1.1 206 X\nContent-Type: multipart/byteranges; boundary=a\n\r\n\r--a\n"
         "Content-Range: bytes 0-1/2\n\nab",
         97,
         {1, 2, 7}},
        // Only the header's own Content-Type makes an answer multipart, not one in its body.
        {"HTTP/1.1 200 OK\r\n\r\nContent-Type: multipart/x; boundary=a\r\n\r\nbody", 19, {1, 2, 7}},
    };
    for (const auto& c : cases) {
        for (const qsizetype piece : c.pieces + QList<qsizetype>{c.bytes.size()}) {
            const Scanned scanned = scanInPieces(c.bytes, piece);
            ASSERT_EQ(scanned.state, HeaderScanner::State::kComplete) << c.bytes.toStdString();
            EXPECT_EQ(scanned.header, c.bytes.left(c.headerLength)) << piece;
            EXPECT_EQ(scanned.body, c.bytes.mid(c.headerLength)) << piece;
        }
    }
}

TEST(HeaderScanner, KeepsEveryBodyByteEvenZeroBytes) {
    static const char kAnswer[] = "HTTP/1.1 200 OK\r\nX: a\0b\r\n\r\n\0\0body\0";
    const QByteArray bytes(kAnswer, sizeof kAnswer - 1);
    const Scanned scanned = scanInPieces(bytes, bytes.size());
    ASSERT_EQ(scanned.state, HeaderScanner::State::kComplete);
    EXPECT_EQ(scanned.body, QByteArray("\0\0body\0", 7));
}

TEST(HeaderScanner, RefusesAHugeHeader) {
    const QByteArray line = "X-Filler: " + QByteArray(1000, 'x') + "\r\n";
    QByteArray bytes = "HTTP/1.1 200 OK\r\n";
    while (bytes.size() <= HeaderScanner::kMaxHeaderBytes)
        bytes += line;
    EXPECT_EQ(scanInPieces(bytes, 4096).state, HeaderScanner::State::kTooLarge);
    EXPECT_EQ(scanInPieces(bytes + "\r\n", bytes.size() + 2).state,
              HeaderScanner::State::kTooLarge);
}

TEST(HttpResponseHeader, MatchesWholeFieldNamesOnly) {
    const HttpResponseHeader header(
        "HTTP/1.1 200 OK\r\nX-Content-Length: 99\r\ncontent-length : 42\r\n"
        "X-Transfer-Encoding: chunked\r\nSet-Cookie: a=1\r\nset-cookie: b=2\r\n\r\n");
    EXPECT_EQ(header.contentLength(), 42);
    EXPECT_FALSE(header.isChunked());
    EXPECT_EQ(header.values("Set-Cookie"), QList<QByteArray>({"a=1", "b=2"}));
    EXPECT_FALSE(header.value("Length").has_value());
}

TEST(HttpResponseHeader, ReadsStatusLengthAndRange) {
    const struct {
        const char* text;
        int status;
        std::optional<qint64> length;
    } cases[] = {
        {"HTTP/1.1 206 Partial Content\r\nContent-Length: 1 234\"\r\n\r\n", 206, 1234},
        {"HTTP/1.0 404 Not Found\r\nStatus: 200\r\n\r\n", 200, std::nullopt},
        {"HTTP/1.0 404 Not Found\r\nStatus: 200 OK\r\n\r\n", 404, std::nullopt},
        {"HTTP/1.0 302 Found\r\nStatus: 200\r\n\r\n", 302, std::nullopt},
        {"ICY 200 OK\r\n\r\n", 200, std::nullopt},
        {"garbage\r\n\r\n", 0, std::nullopt},
        {"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", 200, std::nullopt},
        {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n", 200, std::nullopt},
    };
    for (const auto& c : cases) {
        const HttpResponseHeader header(c.text);
        EXPECT_EQ(header.statusCode(), c.status) << c.text;
        EXPECT_EQ(header.contentLength(), c.length) << c.text;
    }
    const auto range =
        HttpResponseHeader("HTTP/1.1 206 X\r\nContent-Range: bytes 100-199/1000\r\n\r\n")
            .contentRange();
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->first, 100);
    EXPECT_EQ(range->last, 199);
    EXPECT_EQ(range->total, 1000);
    EXPECT_EQ(HttpResponseHeader("HTTP/1.1 416 X\r\nContent-Range: bytes */1000\r\n\r\n")
                  .contentRange()
                  ->total,
              1000);
    EXPECT_FALSE(HttpResponseHeader("HTTP/1.1 206 X\r\nContent-Range: bytes 9-1/10\r\n\r\n")
                     .contentRange()
                     .has_value());
}

// --- Chunked bodies -------------------------------------------------------------------------

struct Decoded {
    QByteArray data;
    qint64 framing = 0;
    bool done = false;
    bool error = false;
};

Decoded decode(const QByteArray& body, qsizetype piece) {
    ChunkedDecoder decoder;
    Decoded out;
    for (qsizetype at = 0; at < body.size(); at += piece) {
        const auto result =
            decoder.feed(body.constData() + at, std::min(piece, body.size() - at),
                         [&](const char* data, qint64 length) { out.data.append(data, length); });
        out.framing += result.framingBytes;
        out.error = out.error || result.error;
    }
    out.done = decoder.done();
    return out;
}

TEST(ChunkedDecoder, JoinsSizeLinesSplitAnywhere) {
    const QByteArray body =
        "5;ext=1\r\nhello\r\n1A\r\n" + QByteArray(26, 'z') + "\r\n0\r\nTrailer: x\r\n\r\n";
    for (qsizetype piece = 1; piece <= body.size(); ++piece) {
        const Decoded decoded = decode(body, piece);
        EXPECT_EQ(decoded.data, "hello" + QByteArray(26, 'z')) << piece;
        EXPECT_TRUE(decoded.done) << piece;
        EXPECT_FALSE(decoded.error) << piece;
        // Every byte is data or framing, so positions counted on the wire stay exact.
        EXPECT_EQ(decoded.framing + decoded.data.size(), body.size()) << piece;
    }
}

TEST(ChunkedDecoder, ACutBodyIsNotDone) {
    const Decoded decoded = decode("5\r\nhel", 3);
    EXPECT_EQ(decoded.data, "hel");
    EXPECT_FALSE(decoded.done);
}

TEST(ChunkedDecoder, RefusesWhatIsNotChunkedCoding) {
    for (const char* bad : {"zz\r\ndata", "5\r\nhelloXX", "FFFFFFFFFFFFFFFFFFFF\r\n"}) {
        EXPECT_TRUE(decode(bad, 1).error) << bad;
        EXPECT_TRUE(decode(bad, 100).error) << bad;
    }
    EXPECT_TRUE(decode(QByteArray(5000, '1'), 100).error);  // a size line without end
    EXPECT_FALSE(decode("5\nhello\n0\n\n", 1).error);       // bare line feeds are tolerated
}

TEST(RedirectTarget, ResolvesEveryFormOfLocation) {
    const struct {
        const char* location;
        const char* target;
    } cases[] = {
        {"http://other:81/x?y=1", "http://other:81/x?y=1"},
        {"//cdn.example/f.zip", "http://cdn.example/f.zip"},
        {"/top/f.zip", "http://host:8080/top/f.zip"},
        {"f2.zip", "http://host:8080/dir/f2.zip"},
        {"../up.zip", "http://host:8080/up.zip"},
        {"  sp ace.zip ", "http://host:8080/dir/sp%20ace.zip"},
        // The server's bytes of a non-ASCII path are escaped as they are, once.
        {"/caf\xC3\xA9.bin", "http://host:8080/caf%C3%A9.bin"},
        {"/caf\xE9.bin", "http://host:8080/caf%E9.bin"},
        {"/caf%C3%A9.bin", "http://host:8080/caf%C3%A9.bin"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RedirectTarget("http://host:8080/dir/f.zip?q=1", c.location), c.target)
            << c.location;
    EXPECT_FALSE(RedirectTarget("http://host/dir/f", "").has_value());
    EXPECT_FALSE(RedirectTarget("http://host/dir/f", "mailto:someone").has_value());
}

// --- Dates ----------------------------------------------------------------------------------

TEST(HttpDate, ReadsTheThreeFormsAndNothingElse) {
    const QDateTime expected(QDate(2023, 1, 2), QTime(10, 0, 0), Qt::UTC);
    for (const char* text : {"Mon, 02 Jan 2023 10:00:00 GMT", "Monday, 02-Jan-23 10:00:00 GMT",
                             "Mon Jan  2 10:00:00 2023", "mon, 02 jan 2023 10:00:00 gmt",
                             "Mon,  02 Jan 2023  10:00:00 GMT"}) {
        const auto parsed = parseHttpDate(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(*parsed, expected) << text;
    }
    // RFC 850's two-digit years: never more than 50 years ahead.
    EXPECT_EQ(parseHttpDate("Sunday, 06-Nov-94 08:49:37 GMT")->date(), QDate(1994, 11, 6));
    for (const char* text :
         {"", "Mon, 02 Jan 2023 10:00:00", "Mon, 02 Jan 2023 10:00:00 CET",
          "Mon, 31 Feb 2023 10:00:00 GMT", "Mon, 02 Foo 2023 10:00:00 GMT",
          "Mon, 02 Jan 2023 25:00:00 GMT", "Mon, 02 Jan 2023 10:00 GMT", "2023-01-02T10:00:00Z",
          "Mon Jan 2 10:00:00", "Mon, 02 Jan 12023 10:00:00 GMT"})
        EXPECT_FALSE(parseHttpDate(text).has_value()) << text;
}

}  // namespace
}  // namespace vantrel
