// The servers that network tests run against: the scripted fault server and the private
// nginx. A fault in them would make every network test prove nothing, so they are checked
// here with a bare client.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTest>
#include <cerrno>
#include <memory>

#include "support/fault_server.h"
#include "support/nginx_test.h"
#include "support/pattern_bytes.h"
#include "support/wait_until.h"

namespace vantrel::test {
namespace {

// Reads the way the connection worker does: a non-blocking socket watched by a
// QSocketNotifier in the test's own event loop, one recv() per activation. Unlike QTcpSocket
// it tells an orderly close (FIN) from a reset (RST).
class RawClient {
public:
    // While reading goes on, `end` holds -1, which no FIN (0) or errno value can equal, so a test
    // can tell "still open" from any ending.
    static constexpr int kOpen = -1;

    // connect() runs while the socket is still blocking, so the constructor returns with the
    // connection made or with its errno in connectError. On failure no notifier is made and
    // nothing is ever read.
    explicit RawClient(quint16 port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // On loopback the kernel completes the handshake before the server accepts.
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            connectError = errno;
            return;
        }
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        // The notifier is made only after O_NONBLOCK is set. A wake-up with nothing to read then
        // gives EAGAIN in readOnce instead of blocking the test's event loop.
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readOnce(); });
    }
    // The notifier is destroyed before the descriptor is closed, so it never watches a closed
    // descriptor.
    ~RawClient() {
        notifier_.reset();
        ::close(fd_);
    }

    // MSG_NOSIGNAL makes send() to a peer that has already gone fail with an error instead of
    // raising SIGPIPE in the test process. The whole buffer must go out in one call, or the
    // assertion fails and returns from this method.
    void send(const QByteArray& bytes) {
        ASSERT_EQ(::send(fd_, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL),
                  bytes.size());
    }
    // readOnce runs only from the notifier, so `end` can change only while waitUntil lets events
    // be handled. Returns false if neither FIN nor an error came within `ms`.
    bool waitForEnd(int ms = 5000) {
        return waitUntil([this] { return end != kOpen; }, ms);
    }
    // Waits until `bytes` bytes have arrived.
    bool waitForBytes(qsizetype bytes) {
        // Stops early when the connection ends, then checks the size again, so an early end
        // returns false. Example: waiting for 40 bytes, FIN after 30 ends the wait, and 30 >= 40
        // fails.
        return waitUntil([&] { return received.size() >= bytes || end != kOpen; }) &&
               received.size() >= bytes;
    }

    // 0 means connect() succeeded; otherwise it is the errno connect() left.
    int connectError = 0;
    QByteArray received;
    QList<qsizetype> reads;  // the size of every read that returned data
    int end = kOpen;         // 0 after FIN, else the errno that ended reading

private:
    // Makes one recv() of up to 64 KiB per activation, so `reads` records how the data came in, as
    // PiecesArriveInSeparateReads checks. EAGAIN and EINTR leave the connection open. A return of
    // 0 records FIN as 0, and any other failure records its errno, such as ECONNRESET. The
    // notifier is then turned off, because a socket that has ended stays readable and would fire
    // again and again.
    void readOnce() {
        char buffer[65536];
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got > 0) {
            received.append(buffer, got);
            reads.append(got);
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
            end = got == 0 ? 0 : errno;
            notifier_->setEnabled(false);
        }
    }

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// Stays at status 0 with an empty head and body when no blank line ending the head was received.
struct Reply {
    int status = 0;
    QByteArray head;
    QByteArray body;
};

// One request on a fresh connection that the server closes after answering.
Reply fetch(quint16 port, const QByteArray& path, const QByteArray& headers = {}) {
    // The request asks for Connection: close, so the server's close marks the end of the body, and
    // waitForEnd is the only framing needed.
    RawClient client(port);
    client.send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers +
                "\r\n");
    EXPECT_TRUE(client.waitForEnd()) << path.toStdString();
    // The head ends at the first empty line. Headers after the request line come before it, which
    // is why `headers` must end in CRLF.
    const qsizetype headEnd = client.received.indexOf("\r\n\r\n");
    if (headEnd < 0) return {};
    // The status code sits at bytes 9 to 11: "HTTP/1.1 206 Partial Content" gives "206". The head
    // keeps its closing CRLFCRLF, and the body is every byte after it.
    return {client.received.mid(9, 3).toInt(), client.received.left(headEnd + 4),
            client.received.mid(headEnd + 4)};
}

// Has no body and no Connection header, so under HTTP/1.1 the connection stays open after the
// answer unless the script closes it.
const QByteArray kGet = "GET /file HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// The cases pin down the builder. Headers keep their order and may hold a zero byte.
// Content-Length comes last and matches the body unless it is set by hand. withoutLength drops it.
// Chunk sizes are in hex (16 bytes gives "10"), an empty chunk is left out, and a final zero chunk
// ends the body.
TEST(HttpReply, BuildsTheBytesAsDeclared) {
    const QByteArray zeroByte("a\0b", 3);
    const struct {
        const char* name;
        HttpReply reply;
        QByteArray expected;
    } cases[] = {
        {"length follows the body", HttpReply(200).body("hello"),
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"},
        {"lying length", HttpReply(200).body("hello").contentLength(10),
         "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello"},
        {"headers in order, length last",
         HttpReply(206).header("Content-Range", "bytes 0-1/9").header("X", zeroByte).body("ab"),
         "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-1/9\r\nX: " + zeroByte +
             "\r\nContent-Length: 2\r\n\r\nab"},
        {"ends with the connection",
         HttpReply(200, "Fine").version("HTTP/1.0").withoutLength().body("tail"),
         "HTTP/1.0 200 Fine\r\n\r\ntail"},
        {"chunked", HttpReply(200).chunked({"hello", "", "0123456789abcdef"}),
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
         "5\r\nhello\r\n10\r\n0123456789abcdef\r\n0\r\n\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.reply.bytes(), c.expected) << c.name;

    // Only the head before the first empty line is searched, so the trailing "Range: no" is not
    // found. Names match without regard to case, and blanks around the value are trimmed.
    const QByteArray head = "GET / HTTP/1.1\r\nrange:  bytes=1-2 \r\nX-Empty:\r\n\r\nRange: no";
    EXPECT_EQ(headerValue(head, "Range"), "bytes=1-2");
    // A header present with an empty value gives a non-null empty array. A missing header gives a
    // null one, and the picker test below relies on that difference.
    EXPECT_FALSE(headerValue(head, "X-Empty").isNull());
    EXPECT_TRUE(headerValue(head, "Host").isNull());
}

// A slice taken at any offset equals the same span of the whole stream. A different third argument
// gives other bytes. More than 200 distinct byte values mean a shifted or misplaced range cannot
// still compare equal.
TEST(PatternBytes, AnyRangeMatchesTheWholeStream) {
    const QByteArray whole = patternBytes(0, 1000, 3);
    EXPECT_EQ(patternBytes(13, 500, 3), whole.mid(13, 500));
    EXPECT_NE(patternBytes(0, 1000, 4), whole);
    EXPECT_GT(QSet<char>(whole.begin(), whole.end()).size(), 200);
}

// The head announces 4 body bytes. With only the head sent, 50 ms of silence shows expectRequest
// waits for the body. The recorded request is head and body joined.
TEST(FaultServer, WaitsForTheWholeRequestRecordsItAndClosesWithFin) {
    FaultServer server;
    ASSERT_TRUE(server.listening());
    const QByteArray reply = HttpReply(200).body("hello").bytes();
    server.onConnection(FaultScript().expectRequest().send(reply).close());

    RawClient client(server.port());
    const QByteArray head = "POST /up HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4\r\n\r\n";
    client.send(head);
    QTest::qWait(50);
    EXPECT_TRUE(client.received.isEmpty()) << "answered before the body arrived";
    client.send("body");

    ASSERT_TRUE(client.waitForEnd());
    EXPECT_EQ(client.end, 0);
    EXPECT_EQ(client.received, reply);
    EXPECT_EQ(server.requests(), QByteArrayList{head + "body"});
}

// Each 7-byte piece must arrive in its own read. For a reply of N bytes the expected sizes are 7,
// 7, … and then the remainder of N divided by 7, or 7 if N is a multiple of 7.
TEST(FaultServer, PiecesArriveInSeparateReads) {
    FaultServer server;
    ASSERT_TRUE(server.listening());
    const QByteArray reply = HttpReply(200).chunked({"hello", "world"}).bytes();
    server.onConnection(FaultScript().expectRequest().sendInPieces(reply, 7).close());

    RawClient client(server.port());
    client.send(kGet);
    ASSERT_TRUE(client.waitForEnd());
    EXPECT_EQ(client.received, reply);
    QList<qsizetype> pieces;
    for (qsizetype at = 0; at < reply.size(); at += 7)
        pieces.append(qMin<qsizetype>(7, reply.size() - at));
    EXPECT_EQ(client.reads, pieces);
}

// The head promises 100 body bytes, and none follow. After 300 ms the connection must still be
// open, with nothing more than the head received.
TEST(FaultServer, StallKeepsTheConnectionOpen) {
    FaultServer server;
    ASSERT_TRUE(server.listening());
    const QByteArray head = HttpReply(200).contentLength(100).head();
    server.onConnection(FaultScript().expectRequest().send(head).stall().close());

    RawClient client(server.port());
    client.send(kGet);
    ASSERT_TRUE(client.waitForBytes(head.size()));
    QTest::qWait(300);
    EXPECT_EQ(client.end, RawClient::kOpen);
    EXPECT_EQ(client.received, head);
}

// 4 MiB are sent under a 5 MiB Content-Length. The client must get all 4 MiB and then ECONNRESET,
// not FIN.
TEST(FaultServer, ResetAfterPartOfTheBody) {
    FaultServer server;
    ASSERT_TRUE(server.listening());
    // Larger than the socket buffers: the reset must still come after the last byte.
    const QByteArray partial =
        HttpReply(200).body(patternBytes(0, 4 << 20)).contentLength(5 << 20).bytes();
    server.onConnection(FaultScript().expectRequest().send(partial).reset());

    RawClient client(server.port());
    client.send(kGet);
    ASSERT_TRUE(client.waitForEnd());
    EXPECT_EQ(client.end, ECONNRESET);
    EXPECT_EQ(client.received, partial);
}

// Nothing listens on the port, so connect() fails at once and the constructor records
// ECONNREFUSED.
TEST(FaultServer, ClosedPortRefusesAtOnce) {
    RawClient client(unusedLoopbackPort());
    EXPECT_EQ(client.connectError, ECONNREFUSED);
}

// Scripts are used in the order they were added, one per connection. Once they run out the last
// one is reused, so three connections get partial, whole, whole.
TEST(FaultServer, ScriptsAreTakenPerConnectionAndTheLastRepeats) {
    FaultServer server;
    ASSERT_TRUE(server.listening());
    const QByteArray partial =
        HttpReply(206).header("Content-Range", "bytes 0-1/4").body("ab").bytes();
    const QByteArray whole = HttpReply(200).body("abcd").bytes();
    server.onConnection(FaultScript().expectRequest().send(partial).reset());
    server.onConnection(FaultScript().expectRequest().send(whole).close());

    for (const QByteArray& expected : {partial, whole, whole}) {
        RawClient client(server.port());
        client.send(kGet);
        ASSERT_TRUE(client.waitForEnd());
        EXPECT_EQ(client.received, expected);
    }
    EXPECT_EQ(server.connectionCount(), 3);
    EXPECT_EQ(server.requests(), QByteArrayList({kGet, kGet, kGet}));
}

// The picker is called once for each request on the same connection. A Range header gives a 206
// whose body is the header's value, and its absence gives a 200. The script has no close, so the
// connection must stay open.
TEST(FaultServer, PickerAnswersEachRequestOnAKeptConnection) {
    FaultServer server;
    ASSERT_TRUE(server.listening());
    server.onRequest([](const QByteArray& request) {
        const QByteArray range = headerValue(request, "Range");
        const HttpReply reply =
            range.isNull() ? HttpReply(200).body("abcd") : HttpReply(206).body(range);
        return FaultScript().send(reply.bytes());
    });

    RawClient client(server.port());
    const QByteArray ranged = "GET /file HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=2-\r\n\r\n";
    client.send(ranged);
    const QByteArray first = HttpReply(206).body("bytes=2-").bytes();
    // The first answer must arrive in full before the second request is sent, so the two answers
    // cannot interleave.
    ASSERT_TRUE(client.waitForBytes(first.size()));
    client.send(kGet);
    const QByteArray second = HttpReply(200).body("abcd").bytes();
    ASSERT_TRUE(client.waitForBytes(first.size() + second.size()));

    EXPECT_EQ(client.received, first + second);
    EXPECT_EQ(client.end, RawClient::kOpen);
    EXPECT_EQ(server.connectionCount(), 1);
    EXPECT_EQ(server.requests(), QByteArrayList({ranged, kGet}));
}

using Nginx = NginxTest;

// addPatternFile's size and third argument match patternBytes(0, size, seed), so the whole file
// and any range can be checked byte for byte.
TEST_F(Nginx, ServesFilesAndRangesAndLogsThem) {
    ASSERT_NO_FATAL_FAILURE(startNginx());
    ASSERT_TRUE(nginx.addPatternFile("dir/data.bin", 100000, 7));

    const Reply whole = fetch(nginx.port(), "/dir/data.bin");
    EXPECT_EQ(whole.status, 200);
    EXPECT_TRUE(whole.body == patternBytes(0, 100000, 7));

    const Reply part = fetch(nginx.port(), "/dir/data.bin", "Range: bytes=1000-1999\r\n");
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(headerValue(part.head, "Content-Range"), "bytes 1000-1999/100000");
    EXPECT_EQ(part.body, patternBytes(1000, 1000, 7));

    // Entries come in request order. A request without a Range header logs its range as "-".
    const QList<NginxServer::AccessEntry> log = nginx.accessLog(2);
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].request, "GET /dir/data.bin HTTP/1.1");
    EXPECT_EQ(log[0].status, 200);
    EXPECT_EQ(log[0].bodyBytesSent, 100000);
    EXPECT_EQ(log[0].range, "-");
    EXPECT_EQ(log[1].status, 206);
    EXPECT_EQ(log[1].bodyBytesSent, 1000);
    EXPECT_EQ(log[1].range, "bytes=1000-1999");
}

// With ranges turned off, the Range header is ignored and the whole file comes back with 200. With
// the third argument left out, addPatternFile and patternBytes must use the same default.
TEST_F(Nginx, WithoutRangesARangeRequestGetsTheWholeFile) {
    NginxServer::Options options;
    options.ranges = false;
    ASSERT_NO_FATAL_FAILURE(startNginx(options));
    ASSERT_TRUE(nginx.addPatternFile("data.bin", 5000));

    const Reply reply = fetch(nginx.port(), "/data.bin", "Range: bytes=100-199\r\n");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, patternBytes(0, 5000));
}

// Checks three requests: no credentials gets 401 with a Basic challenge, a wrong password gets
// 401, and the right pair gets the file.
TEST_F(Nginx, BasicAuthGuardsItsLocation) {
    NginxServer::Options options;
    options.authLocation = "/private/";
    ASSERT_NO_FATAL_FAILURE(startNginx(options));
    ASSERT_TRUE(nginx.addFile("private/secret.txt", "secret\n"));

    const Reply anonymous = fetch(nginx.port(), "/private/secret.txt");
    EXPECT_EQ(anonymous.status, 401);
    EXPECT_TRUE(headerValue(anonymous.head, "WWW-Authenticate").startsWith("Basic"));
    const QByteArray wrong = "Authorization: Basic " + QByteArray("user:wrong").toBase64() + "\r\n";
    EXPECT_EQ(fetch(nginx.port(), "/private/secret.txt", wrong).status, 401);
    const QByteArray right =
        "Authorization: Basic " + QByteArray("user:secret").toBase64() + "\r\n";
    const Reply allowed = fetch(nginx.port(), "/private/secret.txt", right);
    EXPECT_EQ(allowed.status, 200);
    EXPECT_EQ(allowed.body, "secret\n");
}

// Each option is checked by one request. /old gets a 302 to /new.txt, the 4000-byte file is
// gzipped when the client accepts it, and the extra location answers 418.
TEST_F(Nginx, RedirectsGzipAndExtraDirectivesTakeEffect) {
    NginxServer::Options options;
    options.redirects = {{"/old", "/new.txt", 302}};
    options.gzip = true;
    options.limitRate = "10m";
    options.serverDirectives = "location = /teapot { return 418; }\n";
    ASSERT_NO_FATAL_FAILURE(startNginx(options));
    ASSERT_TRUE(nginx.addFile("new.txt", QByteArray(4000, 'x')));

    const Reply moved = fetch(nginx.port(), "/old");
    EXPECT_EQ(moved.status, 302);
    EXPECT_TRUE(headerValue(moved.head, "Location").endsWith("/new.txt"));
    const Reply packed = fetch(nginx.port(), "/new.txt", "Accept-Encoding: gzip\r\n");
    EXPECT_EQ(packed.status, 200);
    EXPECT_EQ(headerValue(packed.head, "Content-Encoding"), "gzip");
    EXPECT_EQ(fetch(nginx.port(), "/teapot").status, 418);
}

// start() is called directly here, because startNginx would end the test at its assertion. The
// error text must name the bad directive.
TEST_F(Nginx, SaysWhyItCannotStart) {
    NginxServer::Options options;
    options.serverDirectives = "no_such_directive on;\n";
    EXPECT_FALSE(nginx.start(options));
    EXPECT_TRUE(nginx.errorString().contains("no_such_directive"))
        << nginx.errorString().toStdString();
}

}  // namespace
}  // namespace vantrel::test
