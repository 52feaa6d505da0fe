// The connection worker against a server that misbehaves on purpose: each case is a canned
// reply, the request that must arrive, and the events the owner must see.

#include "protocols/http_client.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include "common/settings_record.h"
#include "protocols/cookie_store.h"
#include "protocols/host_resolver.h"
#include "support/fault_server.h"
#include "support/http_client_recorder.h"

namespace vantrel {
namespace {

using test::FaultScript;
using test::FaultServer;
using test::HttpReply;

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listening());
        TDataRec settings;
        settings.UserAgent = "TestAgent";
        PublishSettings(settings);
        client.AutoResume = false;
        client.TimeOut = 5000;
    }

    void TearDown() override { PublishSettings(TDataRec{}); }

    void startOn(const QString& path) {
        ASSERT_TRUE(client.SetURL(server.url(path)));
        ASSERT_TRUE(client.Start());
    }

    QByteArray expectedGet(const QString& path, const QByteArray& extra = {}) const {
        return "GET " + path.toUtf8() + " HTTP/1.1\r\nAccept: */*\r\n" + extra +
               "User-Agent: TestAgent\r\nHost: 127.0.0.1:" + QByteArray::number(server.port()) +
               "\r\nPragma: no-cache\r\n\r\n";
    }

    FaultServer server;
    THTTPClient client;
    test::HttpClientRecorder recorder{client};
};

TEST_F(HttpClientTest, AWholeFileArrivesInOrderAndEndsWithTheLastByte) {
    server.onConnection(
        FaultScript().expectRequest().send(HttpReply(200).body("hello").bytes()).stall());
    startOn("/file.zip");
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_EQ(server.requests(), QByteArrayList{expectedGet("/file.zip")});
    EXPECT_EQ(recorder.events, QStringList({"header 200", "data", "done 0"}));
    EXPECT_EQ(recorder.body, "hello");
    EXPECT_TRUE(client.Complete());
    EXPECT_EQ(recorder.finalLines(), QStringList{"2: Download complete."});
    EXPECT_FALSE(client.Busy());
}

TEST_F(HttpClientTest, AHeaderSplitIntoSinglePacketsIsJoined) {
    const QByteArray reply = HttpReply(200)
                                 .header("X-Zero", QByteArray("a\0b", 3))
                                 .body(QByteArray("\0body\0", 6))
                                 .bytes();
    server.onConnection(FaultScript().expectRequest().sendInPieces(reply, 1, 2).stall());
    startOn("/f");
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_EQ(recorder.events, QStringList({"header 200", "data", "done 0"}));
    EXPECT_EQ(recorder.body, QByteArray("\0body\0", 6));  // zero bytes are data like any other
}

TEST_F(HttpClientTest, ABodyCutShortIsNotComplete) {
    server.onConnection(
        FaultScript()
            .expectRequest()
            .send(HttpReply(200).contentLength(100).body(QByteArray(50, 'x')).bytes())
            .close());
    startOn("/f");
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_EQ(recorder.events, QStringList({"header 200", "data", "done 1"}));
    EXPECT_FALSE(client.Complete());
    EXPECT_EQ(client.CurPos(), 50);
    EXPECT_EQ(client.Remaining(), 50);
}

TEST_F(HttpClientTest, DataSentWithTheCloseIsDeliveredBeforeIt) {
    server.onConnection(
        FaultScript()
            .expectRequest()
            .send(HttpReply(200).withoutLength().body(QByteArray(300000, 'y')).bytes())
            .close());
    startOn("/f");
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_EQ(recorder.body.size(), 300000);
    EXPECT_EQ(recorder.events, QStringList({"header 200", "data", "done 1"}));
}

TEST_F(HttpClientTest, ALyingContentLengthDeliversOnlyWhatItDeclared) {
    server.onConnection(FaultScript()
                            .expectRequest()
                            .send(HttpReply(200).contentLength(5).body("helloEXTRA").bytes())
                            .stall());
    startOn("/f");
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_EQ(recorder.body, "hello");
    EXPECT_EQ(recorder.events.last(), "done 0");
}

TEST_F(HttpClientTest, ASilentServerTimesOut) {
    client.TimeOut = 200;
    server.onConnection(FaultScript()
                            .expectRequest()
                            .send(HttpReply(200).contentLength(10).body("abc").bytes())
                            .stall());
    startOn("/f");
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_EQ(recorder.events, QStringList({"header 200", "data", "done 2"}));
    EXPECT_EQ(recorder.finalLines(), QStringList{"2: Connection Timed out."});
}

// The time-out is silence, not the length of the transfer: data that keeps coming keeps the
// connection, however long it takes.
TEST_F(HttpClientTest, DataThatKeepsComingNeverTimesOut) {
    client.TimeOut = 200;
    const QByteArray body = "0123456789";
    server.onConnection(FaultScript()
                            .expectRequest()
                            .send(HttpReply(200).contentLength(body.size()).bytes())
                            .sendInPieces(body, 1, 80)
                            .stall());
    startOn("/f");
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_EQ(recorder.body, body);
    EXPECT_EQ(recorder.events.last(), "done 0");
}

TEST_F(HttpClientTest, WithAutoResumeATimeOutContinuesWithARangeAndOneDone) {
    client.TimeOut = 200;
    client.AutoResume = true;
    server.onConnection(FaultScript()
                            .expectRequest()
                            .send(HttpReply(200).contentLength(10).body("abcd").bytes())
                            .stall());
    server.onConnection(
        FaultScript()
            .expectRequest()
            .send(HttpReply(206).header("Content-Range", "bytes 4-9/10").body("efghij").bytes())
            .stall());
    startOn("/f");
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_EQ(recorder.body, "abcdefghij");
    EXPECT_EQ(recorder.events, QStringList({"header 200", "data", "done 0"}));
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(test::headerValue(server.requests().at(1), "Range"), "bytes=4-");
}

TEST_F(HttpClientTest, AResumedRequestAnsweredFromTheStartEndsTheTransfer) {
    client.TimeOut = 200;
    client.AutoResume = true;
    server.onConnection(FaultScript()
                            .expectRequest()
                            .send(HttpReply(200).contentLength(10).body("abcd").bytes())
                            .stall());
    server.onConnection(
        FaultScript().expectRequest().send(HttpReply(200).body("abcdefghij").bytes()).stall());
    startOn("/f");
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_EQ(recorder.body, "abcd");  // nothing of the second answer is taken
    EXPECT_EQ(recorder.events.last(), "done 1");
    EXPECT_TRUE(recorder.finalLines().contains("2: Reget is not supported."));
}

TEST_F(HttpClientTest, AContentRangeThatDoesNotMatchTheRequestIsRefused) {
    server.onConnection(FaultScript()
                            .expectRequest()
                            .send(HttpReply(206)
                                      .header("Content-Range", "bytes 0-99/1000")
                                      .body(QByteArray(100, 'x'))
                                      .bytes())
                            .stall());
    client.SetRegetPos(100);
    client.SetRegetTo(199);
    startOn("/f");
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_EQ(test::headerValue(server.requests().value(0), "Range"), "bytes=100-199");
    EXPECT_EQ(recorder.events, QStringList{"done 4"});  // no header, no data at a wrong offset
    // Its own cause: the owner falls back at once instead of asking the same range again.
    EXPECT_EQ(client.LastError(), THTTPClient::kRangeMismatch);
}

// Without a Content-Range the worker cannot tell where the range starts: the answer goes to
// the owner whole (it knows the file's size), not cut at the end that was asked.
TEST_F(HttpClientTest, ARangeAnswerWithoutContentRangeGoesToTheOwnerWhole) {
    server.onConnection(FaultScript()
                            .expectRequest()
                            .send(HttpReply(206).body(QByteArray(300, 'x')).bytes())
                            .stall());
    client.SetRegetPos(0);
    client.SetRegetTo(99);
    startOn("/f");
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_EQ(recorder.events.first(), "header 206");
    EXPECT_EQ(recorder.body.size(), 300);
    EXPECT_EQ(client.LastError(), THTTPClient::kNoError);
}

TEST_F(HttpClientTest, AHugeHeaderIsAnError) {
    HttpReply reply(200);
    for (int i = 0; i < 100; ++i)
        reply.header("X-Filler-" + QByteArray::number(i), QByteArray(1000, 'f'));
    server.onConnection(FaultScript().expectRequest().send(reply.body("x").bytes()).stall());
    startOn("/f");
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_EQ(recorder.events, QStringList{"done 4"});
    EXPECT_EQ(recorder.finalLines(), QStringList{"2: Response header too large."});
}

TEST_F(HttpClientTest, ChunkSizesSplitAcrossReadsLoseNoByte) {
    const QByteArray reply = HttpReply(200).chunked({"hello ", QByteArray(300, 'z'), "!"}).bytes();
    server.onConnection(FaultScript().expectRequest().sendInPieces(reply, 3, 1).stall());
    startOn("/f");
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_EQ(recorder.body, "hello " + QByteArray(300, 'z') + "!");
    EXPECT_EQ(recorder.events, QStringList({"header 200", "data", "done 0"}));
    const qint64 wire = reply.size() - HttpReply(200).chunked({}).head().size();
    EXPECT_EQ(client.CurPos(), wire);
    EXPECT_EQ(client.ChunkedBytes + recorder.body.size(), wire);
}

// Internet radio: an "ICY" answer is a header like any other; Ultravox frames (a 6-byte head,
// a zero byte in front of some) are taken apart, only their data reaching the owner, however
// the reads split them.
TEST_F(HttpClientTest, RadioAnswersIcyAndUltravoxFrames) {
    auto frame = [](int messageClass, const QByteArray& payload, bool leadingZero = false) {
        QByteArray head = leadingZero ? QByteArray(1, '\0') : QByteArray();
        head += 'Z';
        head += '\x00';
        head += static_cast<char>(messageClass << 4 | 1);
        head += '\x00';
        head += static_cast<char>(payload.size() >> 8);
        head += static_cast<char>(payload.size() & 0xFF);
        return head + payload;
    };
    const QByteArray frames = frame(7, "hello ") + frame(2, "title=x", true) +
                              frame(7, QByteArray(300, 'z'), true) + frame(0xF, "!");
    const struct {
        const char* what;
        QByteArray reply;
        QByteArray body;
    } cases[] = {
        {"ICY radio is saved as it comes",
         "ICY 200 OK\r\nicy-name: test\r\nContent-Type: audio/mpeg\r\n\r\nID3 and frames",
         "ID3 and frames"},
        {"Ultravox frames give their data",
         "ICY 200 OK\r\nContent-Type: misc/ultravox\r\n\r\n" + frames,
         "hello " + QByteArray(300, 'z') + "!"},
        {"an Ultravox type without frames is plain",
         "HTTP/1.0 200 OK\r\nContent-Type: misc/ultravox\r\n\r\nplain", "plain"},
    };
    for (const auto& c : cases) {
        server.onConnection(FaultScript().expectRequest().sendInPieces(c.reply, 7, 1).close());
        recorder.body.clear();
        recorder.events.clear();
        recorder.doneCount = 0;
        startOn("/radio");
        ASSERT_TRUE(recorder.waitForDone()) << c.what;
        EXPECT_EQ(recorder.body, c.body) << c.what;
        EXPECT_EQ(client.StatusCode(), 200) << c.what;
        const qint64 wire = c.reply.size() - c.reply.indexOf("\r\n\r\n") - 4;
        EXPECT_EQ(client.CurPos(), wire) << c.what;
        EXPECT_EQ(client.ChunkedBytes + recorder.body.size(), wire) << c.what;
    }
}

TEST_F(HttpClientTest, AChunkedBodyCutShortIsNotComplete) {
    QByteArray reply = HttpReply(200).chunked({"hello", "world"}).bytes();
    reply.chop(8);  // the last chunk and part of the second
    server.onConnection(FaultScript().expectRequest().send(reply).close());
    startOn("/f");
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_FALSE(client.Complete());
    EXPECT_EQ(recorder.events.last(), "done 1");
}

TEST_F(HttpClientTest, FinalStatusesEndAtOnceWithoutBody) {
    const struct {
        QByteArray reply;
        const char* line;
    } cases[] = {
        {HttpReply(404).body("not here").bytes(),
         "2: Read Transaction complete. Status: 404 Not Found."},
        {HttpReply(200).body("").bytes(), "2: Read Transaction complete. Status: 200 OK."},
    };
    for (const auto& c : cases) {
        FaultServer own;
        THTTPClient worker;
        test::HttpClientRecorder seen(worker);
        own.onConnection(FaultScript().expectRequest().send(c.reply).stall());
        ASSERT_TRUE(worker.SetURL(own.url("/f")));
        ASSERT_TRUE(worker.Start());
        ASSERT_TRUE(seen.waitForDone());
        EXPECT_EQ(seen.events.filter("data"), QStringList());
        EXPECT_EQ(seen.events.last(), "done 0");
        EXPECT_EQ(seen.finalLines(), QStringList{c.line});
    }
}

TEST_F(HttpClientTest, RawDataWithoutAHeaderIsAllBody) {
    server.onConnection(FaultScript().expectRequest().send("just bytes").close());
    startOn("/f");
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_EQ(client.Header(), "HTTP/1.0 200 OK\r\n\r\n");
    EXPECT_EQ(recorder.body, "just bytes");
}

TEST_F(HttpClientTest, AnInstantRefusalIsReportedASecondLater) {
    ASSERT_TRUE(
        client.SetURL(QStringLiteral("http://127.0.0.1:%1/f").arg(test::unusedLoopbackPort())));
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_EQ(recorder.events, QStringList{"done 4"});
    EXPECT_EQ(client.LastError(), THTTPClient::kConnectionTimedOut);
    EXPECT_TRUE(recorder.statusLines.contains("0: Connection to host 127.0.0.1 failed  ."));
}

TEST_F(HttpClientTest, AnUnknownHostIsReported) {
    HostResolver resolver([](const QString&) { return HostResolver::Addresses(); }, nullptr,
                          nullptr);
    THTTPClient worker(nullptr, &resolver);
    test::HttpClientRecorder seen(worker);
    ASSERT_TRUE(worker.SetURL("http://no.such.host.invalid/f"));
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(seen.waitForDone());
    EXPECT_EQ(seen.events, QStringList{"done 4"});
    EXPECT_EQ(worker.LastError(), THTTPClient::kHostNotFound);
    EXPECT_EQ(seen.finalLines(), QStringList{"2: Host no.such.host.invalid not found."});
}

TEST_F(HttpClientTest, AnImpossibleRangeStartsNothing) {
    ASSERT_TRUE(client.SetURL(server.url("/f")));
    client.SetRegetPos(100);
    client.SetRegetTo(50);
    EXPECT_FALSE(client.Start());
    QTest::qWait(50);
    EXPECT_TRUE(recorder.events.isEmpty());
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(HttpClientTest, ASuspendedConnectionReadsNothingAndResumesWithoutANewRequest) {
    const QByteArray body(4 << 20, 's');
    server.onConnection(
        FaultScript().expectRequest().send(HttpReply(200).body(body).bytes()).stall());
    client.TimeOut = 300;
    QObject::connect(&client, &THTTPClient::OnHeader, [&] { client.SetSuspend(true); });
    startOn("/f");
    QTest::qWait(800);  // longer than the time-out: a held connection must not time out
    const qsizetype held = recorder.body.size();
    EXPECT_LT(held, body.size());
    EXPECT_EQ(recorder.doneCount, 0);
    QTest::qWait(200);
    EXPECT_EQ(recorder.body.size(), held);  // nothing is read while held
    client.SetSuspend(false);
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_EQ(recorder.body.size(), body.size());
    EXPECT_EQ(server.connectionCount(), 1);
    EXPECT_EQ(recorder.events.last(), "done 0");
}

TEST_F(HttpClientTest, StopAfterTheLastByteReportsCompletion) {
    server.onConnection(
        FaultScript().expectRequest().send(HttpReply(200).body("hello").bytes()).stall());
    QObject::connect(&client, &THTTPClient::OnData, [&] {
        if (client.Remaining() == 0) client.Stop("user");
    });
    startOn("/f");
    ASSERT_TRUE(recorder.waitForDone());
    QTest::qWait(50);
    EXPECT_EQ(recorder.doneCount, 1);
    EXPECT_EQ(recorder.events.last(), "done 3");
    EXPECT_EQ(recorder.finalLines(), QStringList{"2: Download complete ."});
}

// An owner may stop or delete its worker from any signal; the worker must then stay quiet
// and never touch freed memory (the sanitizer build checks the latter).
TEST_F(HttpClientTest, AHandlerMayStopOrDeleteTheWorkerFromAnySignal) {
    enum class Action { kStop, kDelete };
    const char* signalNames[] = {"status", "header", "data"};
    for (const char* signalName : signalNames) {
        for (const Action action : {Action::kStop, Action::kDelete}) {
            FaultServer own;
            own.onConnection(FaultScript()
                                 .expectRequest()
                                 .send(HttpReply(200).chunked({"abc", "def"}).bytes())
                                 .stall());
            auto* worker = new THTTPClient;
            QPointer<THTTPClient> alive(worker);
            int dones = 0;
            bool acted = false;
            const auto act = [&] {
                if (acted) return;
                acted = true;
                if (action == Action::kStop)
                    worker->Stop("test");
                else
                    delete worker;
            };
            QObject::connect(worker, &THTTPClient::OnDone, [&] { ++dones; });
            if (QByteArray(signalName) == "status")
                QObject::connect(worker, &THTTPClient::OnStatus,
                                 [&](const QString&, int, int kind) {
                                     if (kind == THTTPClient::kProtocolText) act();
                                 });
            else if (QByteArray(signalName) == "header")
                QObject::connect(worker, &THTTPClient::OnHeader, act);
            else
                QObject::connect(worker, &THTTPClient::OnData, act);
            ASSERT_TRUE(worker->SetURL(own.url("/f")));
            ASSERT_TRUE(worker->Start());
            ASSERT_TRUE(QTest::qWaitFor([&] { return acted; }, 5000)) << signalName;
            QTest::qWait(100);
            EXPECT_EQ(dones, action == Action::kStop ? 1 : 0) << signalName;
            delete alive.data();
        }
    }
}

TEST_F(HttpClientTest, ALoginAndCookiesStayWithTheirOrigin) {
    server.onRequest([](const QByteArray&) {
        return FaultScript().send(HttpReply(200).body("ok").bytes()).close();
    });
    ASSERT_TRUE(client.SetURL(QStringLiteral("http://me:pw@127.0.0.1:%1/a").arg(server.port())));
    client.Cookies = "session=1";
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(recorder.waitForDone());

    // The owner follows a redirect to another host (the same server under another name).
    recorder.doneCount = 0;
    ASSERT_TRUE(client.SetURL(QStringLiteral("http://localhost:%1/b").arg(server.port())));
    client.Cookies = "session=1";
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(recorder.waitForDone());
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_FALSE(test::headerValue(server.requests().at(0), "Authorization").isNull());
    EXPECT_FALSE(test::headerValue(server.requests().at(0), "Cookie").isNull());
    EXPECT_TRUE(test::headerValue(server.requests().at(1), "Authorization").isNull());
    EXPECT_TRUE(test::headerValue(server.requests().at(1), "Cookie").isNull());
    for (const QString& line : recorder.statusLines)
        EXPECT_FALSE(line.contains("bWU6cHc") || line.contains("session=1")) << line.toStdString();
}

// The program's settings apply to every request as it is built, whoever published them.
TEST_F(HttpClientTest, TheProgramSettingsShapeEveryRequest) {
    server.onRequest([](const QByteArray&) {
        return FaultScript().send(HttpReply(200).body("ok").bytes()).close();
    });
    TDataRec settings;
    settings.UserAgent = "Published/2";
    settings.AcceptGZip = true;
    PublishSettings(settings);
    startOn("/f");
    ASSERT_TRUE(recorder.waitForDone());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(test::headerValue(server.requests().at(0), "User-Agent"), "Published/2");
    EXPECT_EQ(test::headerValue(server.requests().at(0), "Accept-Encoding"), "gzip");
}

// With a shared store, what a server sets comes back on the next request to it, and the
// log shows neither.
TEST_F(HttpClientTest, ASharedCookieStoreKeepsWhatTheServerSetsForItsNextRequest) {
    server.onRequest([](const QByteArray&) {
        return FaultScript()
            .send(HttpReply(200).header("Set-Cookie", "id=s3cr3t; Path=/").body("ok").bytes())
            .close();
    });
    CookieStore store;
    CookieStore::setShared(&store);
    for (const char* path : {"/first", "/second"}) {
        recorder.doneCount = 0;
        startOn(path);
        ASSERT_TRUE(recorder.waitForDone()) << path;
    }
    CookieStore::setShared(nullptr);
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(test::headerValue(server.requests().at(0), "Cookie").isNull());
    EXPECT_EQ(test::headerValue(server.requests().at(1), "Cookie"), "id=s3cr3t");
    EXPECT_TRUE(recorder.statusLines.contains("3: Set-Cookie: ***"));
    for (const QString& line : recorder.statusLines)
        EXPECT_FALSE(line.contains("s3cr3t")) << line.toStdString();
}

TEST_F(HttpClientTest, AStartDelayCountsDownBeforeConnecting) {
    server.onConnection(
        FaultScript().expectRequest().send(HttpReply(200).body("x").bytes()).stall());
    client.StartDelay = 1000;
    startOn("/f");
    EXPECT_EQ(client.Phase(), THTTPClient::kDelaying);
    EXPECT_EQ(server.connectionCount(), 0);
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_EQ(recorder.statusLines.first(), "10: Delay 1 seconds before " + server.url("/f") + ".");
    EXPECT_EQ(recorder.events.last(), "done 0");
}

// The next request of the same worker goes on the connection of the last one when the server
// keeps it open and the body ended where it said; otherwise on a new connection.
TEST_F(HttpClientTest, TheNextRequestGoesOnTheKeptConnectionWhereTheServerAllows) {
    const struct {
        const char* what;
        HttpReply reply;
        int connections;
    } cases[] = {
        {"HTTP/1.1", HttpReply(200).body("hello"), 1},
        {"HTTP/1.0 keep-alive",
         HttpReply(200).version("HTTP/1.0").header("Connection", "Keep-Alive").body("hello"), 1},
        {"HTTP/1.0", HttpReply(200).version("HTTP/1.0").body("hello"), 2},
        {"Connection: close", HttpReply(200).header("Connection", "close").body("hello"), 2},
        {"chunked", HttpReply(200).chunked({"hel", "lo"}), 2},
        {"more than announced", HttpReply(200).body("hello, and more").contentLength(5), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::FaultServer kept;
        ASSERT_TRUE(kept.listening());
        const QByteArray bytes = c.reply.bytes();
        kept.onRequest([&](const QByteArray&) { return FaultScript().send(bytes); });
        THTTPClient worker;
        worker.AutoResume = false;
        worker.TimeOut = 5000;
        test::HttpClientRecorder seen{worker};
        for (const char* path : {"/a", "/b"}) {
            seen.doneCount = 0;
            ASSERT_TRUE(worker.SetURL(kept.url(path)));
            ASSERT_TRUE(worker.Start());
            ASSERT_TRUE(seen.waitForDone()) << path;
            EXPECT_EQ(seen.events.last(), "done 0") << path;
            EXPECT_TRUE(worker.Complete()) << path;
        }
        EXPECT_EQ(seen.body, "hellohello");
        EXPECT_EQ(kept.connectionCount(), c.connections);
        EXPECT_EQ(kept.requests().size(), 2);
    }
}

// A kept connection the server closed (or reset) while idle, or closes as the next request
// arrives, does not carry that request: it goes on a new connection, and the owner sees one
// ordinary transfer.
TEST_F(HttpClientTest, AKeptConnectionClosedMeanwhileIsReplacedUnnoticed) {
    const QByteArray one = HttpReply(200).body("one").bytes();
    const struct {
        const char* what;
        FaultScript first;
    } cases[] = {
        {"closed while idle", FaultScript().expectRequest().send(one).pause(100).close()},
        {"reset while idle", FaultScript().expectRequest().send(one).pause(100).reset()},
        {"closed as the request arrives",
         FaultScript().expectRequest().send(one).expectRequest().close()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::FaultServer closing;
        ASSERT_TRUE(closing.listening());
        closing.onConnection(c.first);
        closing.onConnection(
            FaultScript().expectRequest().send(HttpReply(200).body("two").bytes()).stall());
        THTTPClient worker;
        worker.AutoResume = false;
        worker.TimeOut = 5000;
        test::HttpClientRecorder seen{worker};
        ASSERT_TRUE(worker.SetURL(closing.url("/one")));
        ASSERT_TRUE(worker.Start());
        ASSERT_TRUE(seen.waitForDone());
        QTest::qWait(300);  // a server that closes while idle has done so by now
        seen.events.clear();
        seen.doneCount = 0;
        ASSERT_TRUE(worker.SetURL(closing.url("/two")));
        ASSERT_TRUE(worker.Start());
        ASSERT_TRUE(seen.waitForDone());
        EXPECT_EQ(seen.events, QStringList({"header 200", "data", "done 0"}));
        EXPECT_EQ(seen.body, "onetwo");
        EXPECT_EQ(closing.connectionCount(), 2);
        const QByteArrayList requests = closing.requests();
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                                [](const QByteArray& r) { return r.startsWith("GET /two"); }),
                  QByteArray(c.what).contains("arrives") ? 2 : 1);
    }
}

}  // namespace
}  // namespace vantrel
