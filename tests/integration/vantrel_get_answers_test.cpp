// vantrel-get against answers that servers get wrong, or that carry what the first versions
// read wrong: the file that arrives is the file that was served, under the right name and
// date, fetched with the requests a careful client sends.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>
#include <QSet>

#include "support/pattern_file_server.h"
#include "vantrel_get_fixture.h"

namespace vantrel {
namespace {

using test::FaultScript;
using test::headerValue;
using test::HttpReply;
using test::PatternFileServer;

using Request = PatternFileServer::Request;

class VantrelGetAnswersTest : public VantrelGetTest {};

// A login in the address is sent (it is the user's), and never leaves in a referer.
TEST_F(VantrelGetAnswersTest, ALoginInTheAddressIsSentAndNeverShownAsReferer) {
    PatternFileServer server(100000);
    server.answer = [&](const Request& request) -> std::optional<FaultScript> {
        if (headerValue(request.text, "Authorization") == "Basic dXNlcjpwdw==") return {};
        return FaultScript().send(
            HttpReply(401).header("WWW-Authenticate", "Basic realm=\"r\"").body("no").bytes());
    };
    QString address = server.url("/dir/sec.bin");
    address.replace("http://", "http://user:pw@");
    const Run result = run({"-n", "2", address});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(test::readFile(outFile("sec.bin")) == server.bytes(0, 99999));
    for (const QByteArray& request : server.requests()) {
        EXPECT_EQ(headerValue(request, "Authorization"), "Basic dXNlcjpwdw==");
        EXPECT_FALSE(headerValue(request, "Referer").contains("pw")) << request.toStdString();
    }
}

// A Location with the bytes of a non-ASCII path is requested with those bytes escaped once,
// and the file takes the name those bytes spell.
TEST_F(VantrelGetAnswersTest, ANonAsciiLocationIsEscapedOnce) {
    PatternFileServer server(5000);
    server.answer = [&](const Request& request) -> std::optional<FaultScript> {
        if (request.path == "/r")
            return FaultScript().send(
                HttpReply(302).header("Location", "/caf\xC3\xA9.bin").body("").bytes());
        if (request.path != "/caf%C3%A9.bin") return FaultScript().send(HttpReply(404).bytes());
        return {};
    };
    const Run result = run({server.url("/r")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(result.out.trimmed()), outFile(u"café.bin"_qs));
    EXPECT_TRUE(test::readFile(outFile(u"café.bin"_qs)) == server.bytes(0, 4999));
}

// The server's date of the file, in each of HTTP's three forms, becomes the file's date.
TEST_F(VantrelGetAnswersTest, TheFileTakesTheServersDate) {
    const QDateTime expected(QDate(2023, 1, 2), QTime(10, 0, 0), Qt::UTC);
    for (const QByteArray& date :
         {QByteArray("Mon, 02 Jan 2023 10:00:00 GMT"), QByteArray("Monday, 02-Jan-23 10:00:00 GMT"),
          QByteArray("Mon Jan  2 10:00:00 2023")}) {
        PatternFileServer server(3000);
        server.answer = [&](const Request& request) -> std::optional<FaultScript> {
            return FaultScript().send(server.reply(request).header("Last-Modified", date).bytes());
        };
        QFile::remove(outFile("dated.bin"));
        const Run result = run({server.url("/dated.bin")});
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(QFileInfo(outFile("dated.bin")).lastModified().toUTC(), expected)
            << date.toStdString();
    }
}

// A 206 without Content-Range whose length is the whole file is the file.
TEST_F(VantrelGetAnswersTest, ARangeAnswerWithoutContentRangeThatIsTheWholeFileIsTaken) {
    const qint64 size = 3 * 1024 * 1024 + 7;
    PatternFileServer server(size);
    server.answer = [&](const Request&) -> std::optional<FaultScript> {
        return FaultScript().send(HttpReply(206).body(server.bytes(0, size - 1)).bytes());
    };
    const Run result = run({"-n", "4", server.url("/whole.bin")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(test::readFile(outFile("whole.bin")) == server.bytes(0, size - 1));
    EXPECT_EQ(server.requests().size(), 1);
}

// A server that answers ranges with the start of the file: its ranges cannot be trusted. The
// file is read at once by one connection from byte 0 without a range, instead of asking the
// same ranges again until the attempts run out.
TEST_F(VantrelGetAnswersTest, RangesAnsweredFromTheWrongPlaceFallBackToOneConnection) {
    const qint64 size = 6 * 1024 * 1024;
    PatternFileServer server(size);
    server.answer = [&](const Request& request) -> std::optional<FaultScript> {
        if (!request.ranged || request.first == 0) return {};
        const qint64 length = request.last - request.first + 1;
        return FaultScript().send(
            HttpReply(206)
                .header("Content-Range",
                        QStringLiteral("bytes 0-%1/%2").arg(length - 1).arg(size).toLatin1())
                .body(server.bytes(0, length - 1))
                .bytes());
    };
    const Run result = run({"-n", "4", server.url("/shift.bin")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(test::readFile(outFile("shift.bin")) == server.bytes(0, size - 1));
    // Each shifted answer was asked once; the file then came whole, without a range.
    const QByteArrayList requests = server.requests();
    EXPECT_LE(requests.size(), 6);
    EXPECT_TRUE(headerValue(requests.last(), "Range").isNull()) << requests.last().toStdString();
    QSet<QByteArray> ranges;
    for (const QByteArray& request : requests) {
        const QByteArray range = headerValue(request, "Range");
        if (range.isNull()) continue;
        EXPECT_FALSE(ranges.contains(range)) << "asked twice: " << range.toStdString();
        ranges.insert(range);
    }
}

// A connection that stays open and sends nothing more is raced by another connection after a
// few seconds: the download ends long before that connection's time-out (an hour here).
TEST_F(VantrelGetAnswersTest, ASilentConnectionDoesNotHoldTheDownload) {
    test::writeFile(home.configHome() + "/Corvano/Vantrel.conf",
                    "[General]\nPauseBetweenReconnect=1\nHTTPTimeOut=3600\n");
    const qint64 size = 8 * 1024 * 1024;
    PatternFileServer server(size);
    bool stalled = false;
    server.answer = [&](const Request& request) -> std::optional<FaultScript> {
        // The first answer from the second half on sends a quarter, then nothing.
        if (!request.ranged || request.first < size / 2 || stalled) return {};
        stalled = true;
        const QByteArray whole = server.reply(request).bytes();
        return FaultScript().send(whole.left(whole.size() / 4)).stall();
    };
    const Run result = run({"-n", "4", server.url("/stall.bin")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(stalled);
    EXPECT_TRUE(test::readFile(outFile("stall.bin")) == server.bytes(0, size - 1));
}

// The last eighth of the file comes slowly, each answer in small pieces with pauses: every
// connection that is done takes a part of it over, instead of waiting for the one that had it.
TEST_F(VantrelGetAnswersTest, ASlowTailIsSharedByTheConnections) {
    const qint64 size = 32 * 1024 * 1024;
    const qint64 tail = size - size / 8;
    PatternFileServer server(size);
    QSet<qint64> tailStarts;
    server.answer = [&](const Request& request) -> std::optional<FaultScript> {
        if (!request.ranged || request.first < tail) return {};
        tailStarts.insert(request.first);
        // 16 KiB every 20 ms: about 800 KiB/s per answer.
        return FaultScript().sendInPieces(server.reply(request).bytes(), 16 * 1024, 20);
    };
    const Run result = run({"-n", "8", server.url("/tail.bin")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(test::readFile(outFile("tail.bin")) == server.bytes(0, size - 1));
    EXPECT_GE(tailStarts.size(), 4);
}

}  // namespace
}  // namespace vantrel
