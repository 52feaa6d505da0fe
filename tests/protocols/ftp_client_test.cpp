// The worker speaking FTP (and through tunnels) to servers that misbehave on purpose: replies
// a byte at a time, a passive reply naming another host, a transfer cut and then refused,
// names that try to smuggle commands, and tunnels whose replies come in pieces with the
// protocol's first bytes behind them.

#include <gtest/gtest.h>

#include <QTcpSocket>
#include <QTest>

#include "protocols/http_client.h"
#include "support/fault_server.h"
#include "support/http_client_recorder.h"

namespace vantrel {
namespace {

using test::FaultScript;
using test::FaultServer;
using test::HttpClientRecorder;

QByteArray pasvReply(const char* host, quint16 port) {
    return QByteArray("227 Entering Passive Mode (") + QByteArray(host).replace('.', ',') + ',' +
           QByteArray::number(port / 256) + ',' + QByteArray::number(port % 256) + ").\r\n";
}

QString ftpUrl(const FaultServer& server, const QString& path) {
    return QStringLiteral("ftp://127.0.0.1:%1%2").arg(server.port()).arg(path);
}

// A log-on and the commands up to the passive reply, every reply sent a byte at a time.
FaultScript& logOnBytewise(FaultScript& script, const QByteArray& sizeReply, quint16 dataPort,
                           const char* pasvHost = "127.0.0.1") {
    const auto reply = [&](const QByteArray& text) -> FaultScript& {
        return script.sendInPieces(text, 1, 1);
    };
    reply("220-Welcome\r\n220 ready\r\n").expectLine();
    reply("331 Password please\r\n").expectLine();
    reply("230 Logged on\r\n").expectLine();
    reply("250 CWD ok\r\n").expectLine();
    reply("200 Type set\r\n").expectLine();
    reply(sizeReply).expectLine();
    reply("213 20240102150405\r\n").expectLine();
    reply(pasvReply(pasvHost, dataPort)).expectLine();
    return script;
}

TEST(FtpClient, DownloadsWithRepliesCutIntoBytesAndTakesOnlyThePassivePort) {
    const QByteArray data = QByteArray("0123456789").repeated(1000);
    FaultServer dataServer;
    ASSERT_TRUE(dataServer.listening());
    dataServer.onConnection(FaultScript().send(data).close());
    FaultServer control;
    ASSERT_TRUE(control.listening());
    FaultScript script;
    // The passive reply names a host that is not the server: only its port is used.
    logOnBytewise(script, "213 10000\r\n", dataServer.port(), "127.0.0.2");
    script.sendInPieces("150 Opening\r\n", 1, 1).pause(50).send("226 Done\r\n").stall();
    control.onConnection(script);

    THTTPClient client;
    HttpClientRecorder recorder(client);
    ASSERT_TRUE(client.SetURL(ftpUrl(control, "/pub/file.bin")));
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_EQ(recorder.events, (QStringList{"header 200", "data", "done 0"}));
    EXPECT_EQ(recorder.body, data);
    EXPECT_TRUE(client.Complete());
    EXPECT_EQ(dataServer.connectionCount(), 1);
    EXPECT_TRUE(client.Header().contains("Content-Length: 10000\r\n"));
    EXPECT_TRUE(client.Header().contains("Last-Modified: Tue, 02 Jan 2024 15:04:05 GMT\r\n"));
    const QByteArrayList commands = control.requests();
    ASSERT_GE(commands.size(), 8);
    EXPECT_EQ(commands[0], "USER anonymous\r\n");
    EXPECT_TRUE(commands[1].startsWith("PASS ") && commands[1].contains('@'))
        << "an anonymous log-on sends an address as its password";
    EXPECT_EQ(commands.mid(2, 6), (QByteArrayList{"CWD pub\r\n", "TYPE I\r\n", "SIZE file.bin\r\n",
                                                   "MDTM file.bin\r\n", "PASV\r\n",
                                                   "RETR file.bin\r\n"}));
    EXPECT_TRUE(recorder.statusLines.contains("3: PASS ****"));
    EXPECT_FALSE(recorder.statusLines.join('\n').contains(commands[1].trimmed()));
}

// A range that ends before the file does: the server, still sending, is told to stop (ABOR)
// instead of finding its data connection cut.
TEST(FtpClient, ARangeRestartsIsAnsweredPartialAndAbortedAtItsEnd) {
    const QByteArray data = QByteArray(500, 'r');
    FaultServer dataServer;
    dataServer.onConnection(FaultScript().send(data).stall());
    FaultServer control;
    FaultScript script;
    logOnBytewise(script, "213 2000\r\n", dataServer.port());
    // No MDTM for a range: the server is asked for the restart right after PASV.
    control.onConnection(FaultScript()
                             .send("220 ready\r\n").expectLine()
                             .send("331 pw\r\n").expectLine()
                             .send("230 ok\r\n").expectLine()
                             .send("200 I\r\n").expectLine()
                             .send("213 2000\r\n").expectLine()
                             .send(pasvReply("127.0.0.1", dataServer.port())).expectLine()
                             .send("350 Restarting\r\n").expectLine()
                             .send("150 go\r\n").expectLine()
                             .send("426 Transfer aborted\r\n226 ABOR successful\r\n")
                             .stall());
    THTTPClient client;
    HttpClientRecorder recorder(client);
    ASSERT_TRUE(client.SetURL(ftpUrl(control, "/f.bin")));
    client.SetRegetPos(1000);
    client.SetRegetTo(1499);
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_EQ(recorder.events, (QStringList{"header 206", "data", "done 0"}));
    EXPECT_TRUE(client.Header().contains("Content-Range: bytes 1000-1499/2000\r\n")) << client.Header().constData();
    EXPECT_EQ(recorder.body, data);
    EXPECT_EQ(control.requests().value(5), "REST 1000\r\n");
    EXPECT_EQ(control.requests().value(6), "RETR f.bin\r\n");
    EXPECT_TRUE(test::waitUntil([&] { return control.requests().size() > 7; }));
    EXPECT_EQ(control.requests().value(7), "ABOR\r\n");
}

// Of unknown size, a transfer is whole only when the server says so after the data ended.
TEST(FtpClient, AnUnknownSizeIsCompleteOnlyWithAFinalYes) {
    for (const QByteArray& final : {QByteArray("226 Transfer complete\r\n"),
                                   QByteArray("426 Connection closed; transfer aborted\r\n")}) {
        FaultServer dataServer;
        dataServer.onConnection(FaultScript().send("partial data").close());
        FaultServer control;
        control.onConnection(FaultScript()
                                 .send("220 ready\r\n").expectLine()
                                 .send("230 no password needed\r\n").expectLine()
                                 .send("200 I\r\n").expectLine()
                                 .send("550 SIZE not allowed\r\n").expectLine()
                                 .send("502 no MDTM\r\n").expectLine()
                                 .send(pasvReply("127.0.0.1", dataServer.port())).expectLine()
                                 .send("150 go\r\n").pause(200).send(final).stall());
        THTTPClient client;
        HttpClientRecorder recorder(client);
        ASSERT_TRUE(client.SetURL(ftpUrl(control, "/f.bin")));
        ASSERT_TRUE(client.Start());
        ASSERT_TRUE(recorder.waitForDone());
        EXPECT_EQ(recorder.body, "partial data");
        EXPECT_EQ(recorder.events.last(), "done 1");
        const bool confirmed = final.startsWith("226");
        EXPECT_EQ(client.Complete(), confirmed) << final.constData();
        EXPECT_EQ(client.LastError() == THTTPClient::kSocketError, !confirmed) << final.constData();
    }
}

TEST(FtpClient, RefusalsBecomeAnswers) {
    const struct {
        QByteArray passReply;
        QByteArray retrReply;
        int status;
    } cases[] = {
        {"530 Login incorrect.\r\n", {}, 401},
        {"230 ok\r\n", "550 No such file or directory.\r\n", 404},
        {"230 ok\r\n", "550 /pub/dir: not a plain file.\r\n", 302},
    };
    for (const auto& c : cases) {
        FaultServer dataServer;
        dataServer.onConnection(FaultScript().stall());
        FaultServer control;
        FaultScript script;
        script.send("220 ready\r\n").expectLine().send("331 pw\r\n").expectLine().send(c.passReply);
        if (!c.retrReply.isEmpty()) {
            script.expectLine().send("250 CWD ok\r\n")
                .expectLine().send("200 I\r\n")
                .expectLine().send("213 1\r\n").expectLine().send("213 20240101000000\r\n")
                .expectLine()
                .send(pasvReply("127.0.0.1", dataServer.port())).expectLine().send(c.retrReply);
        }
        control.onConnection(script.stall());
        THTTPClient client;
        HttpClientRecorder recorder(client);
        ASSERT_TRUE(client.SetURL(ftpUrl(control, "/pub/dir")));
        client.SetUserName("someone");
        client.SetPassword("wrong");
        ASSERT_TRUE(client.Start());
        ASSERT_TRUE(recorder.waitForDone());
        EXPECT_EQ(recorder.events, (QStringList{QStringLiteral("header %1").arg(c.status), "done 0"}));
        if (c.status == 302) {
            EXPECT_TRUE(client.Header().contains("Location: /pub/dir/\r\n"));
        }
    }
}

// No user name, password or path can end a command early and send one of its own.
TEST(FtpClient, LineBreaksNeverReachACommand) {
    FaultServer control;
    control.onConnection(FaultScript().send("220 ready\r\n").expectLine().send("331 pw\r\n").stall());
    THTTPClient client;
    HttpClientRecorder recorder(client);
    ASSERT_TRUE(client.SetURL(ftpUrl(control, "/f")));
    client.SetUserName("me");
    client.SetPassword("secret\r\nDELE important");
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_EQ(recorder.events, (QStringList{"done 4"}));
    ASSERT_TRUE(test::waitUntil([&] { return !control.requests().isEmpty(); }));
    EXPECT_EQ(control.requests().first(), "USER me\r\n");
    QTest::qWait(100);
    EXPECT_FALSE(control.requests().join().contains("DELE"));

    // An escaped line break in the address is refused before anything is sent.
    EXPECT_FALSE(client.SetURL(ftpUrl(control, "/a%0D%0ADELE%20x")));
}

TEST(FtpClient, AFolderBecomesAnEscapedPage) {
    FaultServer dataServer;
    dataServer.onConnection(
        FaultScript().send("drwxr-xr-x 2 a a 4096 Jan 05 12:30 <sub>\r\n-rw-r--r-- 1 a a 5 Jan 05 12:30 f\r\n").close());
    FaultServer control;
    control.onConnection(FaultScript()
                             .send("220 ready\r\n").expectLine()
                             .send("230 ok\r\n").expectLine()
                             .send("250 ok\r\n").expectLine()
                             .send("200 A\r\n").expectLine()
                             .send(pasvReply("127.0.0.1", dataServer.port())).expectLine()
                             .send("150 listing\r\n").pause(100).send("226 done\r\n").stall());
    THTTPClient client;
    HttpClientRecorder recorder(client);
    ASSERT_TRUE(client.SetURL(ftpUrl(control, "/pub/")));
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_EQ(recorder.events, (QStringList{"header 200", "data", "done 1"}));
    EXPECT_TRUE(client.Complete());
    EXPECT_EQ(recorder.body,
              "<HTML><PRE>\r\n"
              "drwxr-xr-x 2 a a 4096 Jan 05 12:30 <a href=\"%3Csub%3E/\">&lt;sub&gt;</a>\r\n"
              "-rw-r--r-- 1 a a 5 Jan 05 12:30 <a href=\"f\">f</a>\r\n"
              "</PRE>\r\n");
    EXPECT_EQ(control.requests().value(2), "TYPE A\r\n");
    EXPECT_EQ(control.requests().value(4), "LIST\r\n");
}

// A tunnel whose reply arrives in pieces, with the FTP greeting right behind it in the same
// read: nothing is sent twice and the greeting is not lost. The data connection goes through
// a tunnel of its own.
TEST(FtpClient, ThroughAConnectTunnelTheGreetingBehindTheReplyIsKept) {
    const QByteArray data(3000, 'd');
    FaultServer proxy;
    proxy.onConnection(FaultScript()
                           .expectRequest()
                           .sendPieces({"HTTP/1.0 200 Conn", "ection established\r\n\r\n220 hello\r\n"})
                           .expectLine().send("230 ok\r\n")
                           .expectLine().send("200 I\r\n")
                           .expectLine().send("213 3000\r\n")
                           .expectLine().send("213 20240101000000\r\n")
                           .expectLine().send(pasvReply("10.9.9.9", 4242))
                           .expectLine().send("150 go\r\n").stall());
    proxy.onConnection(FaultScript().expectRequest().send("HTTP/1.0 200 OK\r\n\r\n" + data).stall());
    THTTPClient client;
    HttpClientRecorder recorder(client);
    ASSERT_TRUE(client.SetURL("ftp://ftp.example/f.bin"));
    client.ProxyType = 6;
    client.ProxyHost = "127.0.0.1";
    client.ProxyPort = proxy.port();
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_EQ(recorder.events, (QStringList{"header 200", "data", "done 0"}));
    EXPECT_EQ(recorder.body, data);
    const QByteArrayList requests = proxy.requests();
    ASSERT_GE(requests.size(), 8);
    EXPECT_TRUE(requests[0].startsWith("CONNECT ftp.example:21 HTTP/1.0\r\n"));
    EXPECT_EQ(requests[1], "USER anonymous\r\n");
    EXPECT_EQ(std::ranges::count_if(requests,
                                    [](const QByteArray& r) {
                                        return r.startsWith("CONNECT ftp.example:4242 HTTP/1.0");
                                    }),
              1)
        << "the data tunnel goes to the site's host at the passive port";
}

TEST(HttpThroughSocks5, SplitRepliesAndABoundNameAreReadToTheirEnd) {
    FaultServer proxy;
    const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
    proxy.onConnection(FaultScript()
                           .expectBytes(3)
                           .sendPieces({QByteArray("\x05", 1), QByteArray("\x00", 1)})
                           .expectBytes(5 + 11 + 2)
                           .sendPieces({QByteArray("\x05\x00\x00\x03", 4),
                                        QByteArray("\x0aproxy.host", 11),
                                        QByteArray("\x00\x50", 2)})
                           .expectRequest()
                           .send(answer)
                           .stall());
    THTTPClient client;
    HttpClientRecorder recorder(client);
    ASSERT_TRUE(client.SetURL("http://web.example/x"));
    client.ProxyType = 4;
    client.ProxyHost = "127.0.0.1";
    client.ProxyPort = proxy.port();
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_EQ(recorder.events, (QStringList{"header 200", "data", "done 0"}));
    EXPECT_EQ(recorder.body, "hello");
    const QByteArrayList requests = proxy.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[1], QByteArray("\x05\x01\x00\x03\x0bweb.example\x00\x50", 18));
    EXPECT_TRUE(requests[2].startsWith("GET /x HTTP/1.1\r\n"));
}

TEST(HttpThroughSocks5, ARefusedLogOnIsAnAnswerOfTheProxy) {
    FaultServer proxy;
    proxy.onConnection(FaultScript().expectBytes(3).send(QByteArray("\x05\xff", 2)).stall());
    THTTPClient client;
    HttpClientRecorder recorder(client);
    ASSERT_TRUE(client.SetURL("http://web.example/x"));
    client.ProxyType = 4;
    client.ProxyHost = "127.0.0.1";
    client.ProxyPort = proxy.port();
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_EQ(recorder.events, (QStringList{"header 407", "done 0"}));
    EXPECT_TRUE(recorder.finalLines().contains(
        "2: Read Transaction complete. Status: 407 Proxy Authentication Required."));
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// Active mode: only the server the control connection reached may connect to the port the
// client opened. A stranger that connects first is shut out and cannot supply the data.
TEST(FtpClientActive, OnlyTheServerMayConnectToTheDataPort) {
    FaultServer control;
    control.onConnection(FaultScript()
                             .send("220 ready\r\n").expectLine()
                             .send("230 ok\r\n").expectLine()
                             .send("200 I\r\n").expectLine()
                             .send("213 4\r\n").expectLine()
                             .send("213 20240101000000\r\n").expectLine()
                             .send("200 PORT ok\r\n").expectLine()
                             .send("150 connecting\r\n").stall());
    THTTPClient client;
    HttpClientRecorder recorder(client);
    ASSERT_TRUE(client.SetURL(ftpUrl(control, "/f.bin")));
    client.PassiveFTP = false;
    ASSERT_TRUE(client.Start());
    // The PORT command names the port to connect to.
    QByteArray port;
    ASSERT_TRUE(test::waitUntil([&] {
        for (const QByteArray& line : control.requests())
            if (line.startsWith("PORT ")) port = line.mid(5).trimmed();
        return !port.isEmpty();
    }));
    const QList<QByteArray> numbers = port.split(',');
    ASSERT_EQ(numbers.size(), 6);
    EXPECT_EQ(numbers.mid(0, 4).join('.'), "127.0.0.1");
    const quint16 dataPort = static_cast<quint16>(numbers[4].toInt() * 256 + numbers[5].toInt());

    QTcpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress("127.0.0.2")));
    stranger.connectToHost(QHostAddress::LocalHost, dataPort);
    ASSERT_TRUE(test::waitUntil([&] { return stranger.state() == QAbstractSocket::ConnectedState; }));
    stranger.write("evil");
    ASSERT_TRUE(test::waitUntil([&] { return stranger.state() == QAbstractSocket::UnconnectedState; }))
        << "the stranger's connection is closed";

    QTcpSocket server;
    server.connectToHost(QHostAddress::LocalHost, dataPort);
    ASSERT_TRUE(test::waitUntil([&] { return server.state() == QAbstractSocket::ConnectedState; }));
    server.write("good");
    server.disconnectFromHost();
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_EQ(recorder.body, "good");
    EXPECT_EQ(recorder.events, (QStringList{"header 200", "data", "done 0"}));
}

}  // namespace
}  // namespace vantrel
