// A worker keeping its FTP control connection between transfers: later transfers to the same
// site skip the log-on, change folder only when theirs differs (from the log-on folder, as a
// new log-on would), skip the replies of a transfer they aborted, and start afresh, unseen by
// the owner, when the server closed the kept connection meanwhile.

#include <gtest/gtest.h>

#include <functional>

#include "protocols/http_client.h"
#include "support/fault_server.h"
#include "support/http_client_recorder.h"
#include "support/wait_until.h"

namespace vantrel {
namespace {

using test::FaultScript;
using test::FaultServer;
using test::HttpClientRecorder;

QByteArray pasvReply(quint16 port) {
    return "227 Entering Passive Mode (127,0,0,1," + QByteArray::number(port / 256) + ',' +
           QByteArray::number(port % 256) + ").\r\n";
}

// The log-on of a kept connection: it asks for the log-on folder.
FaultScript& logOn(FaultScript& script) {
    return script.send("220 ready\r\n").expectLine()
        .send("331 Password please\r\n").expectLine()
        .send("230 Logged on\r\n").expectLine()
        .send("257 \"/home/u\" is the current folder\r\n").expectLine();
}

// One whole transfer after the folder (if any) is set: TYPE, SIZE, MDTM, PASV, RETR.
FaultScript& transfer(FaultScript& script, quint16 dataPort, qsizetype size) {
    return script.send("200 Type set\r\n").expectLine()
        .send("213 " + QByteArray::number(size) + "\r\n").expectLine()
        .send("213 20240102150405\r\n").expectLine()
        .send(pasvReply(dataPort)).expectLine()
        .send("150 Opening\r\n226 Transfer complete\r\n");
}

struct Fetched {
    QStringList events;
    QByteArray body;
};

// One transfer of `address`, as its owner saw it.
Fetched fetch(THTTPClient& client, HttpClientRecorder& recorder, const QString& address) {
    recorder.events.clear();
    recorder.body.clear();
    recorder.doneCount = 0;
    EXPECT_TRUE(client.SetURL(address));
    EXPECT_TRUE(client.Start());
    EXPECT_TRUE(recorder.waitForDone());
    return {recorder.events, recorder.body};
}

// Three files on one log-on: the second is in the first one's folder (no CWD), the third in
// another one, entered by its whole path (a relative CWD would lead below the current folder).
TEST(FtpKeptConnection, OneLogOnServesLaterTransfersAndChangesFolderOnlyWhenItDiffers) {
    FaultServer dataServer;
    for (const char* content : {"first", "second", "third"})
        dataServer.onConnection(FaultScript().send(content).close());
    FaultServer control;
    FaultScript script;
    logOn(script).send("250 CWD ok\r\n").expectLine();  // CWD pub answered; TYPE
    transfer(script, dataServer.port(), 5).expectLine();      // TYPE of the second
    transfer(script, dataServer.port(), 6).expectLine();      // CWD of the third
    script.send("250 CWD ok\r\n").expectLine();
    transfer(script, dataServer.port(), 5).stall();
    control.onConnection(script);

    THTTPClient client;
    HttpClientRecorder recorder(client);
    client.ReuseFTPConnection = true;
    const QString site = QStringLiteral("ftp://127.0.0.1:%1").arg(control.port());
    const Fetched first = fetch(client, recorder, site + "/pub/a.bin");
    const Fetched second = fetch(client, recorder, site + "/pub/b.bin");
    const Fetched third = fetch(client, recorder, site + "/other/c.bin");
    EXPECT_EQ(first.body, "first");
    EXPECT_EQ(second.body, "second");
    EXPECT_EQ(third.body, "third");
    for (const Fetched& each : {first, second, third})
        EXPECT_EQ(each.events, (QStringList{"header 200", "data", "done 0"}));
    EXPECT_EQ(control.connectionCount(), 1);
    const QByteArrayList commands = control.requests();
    ASSERT_EQ(commands.size(), 20) << commands.join().constData();
    EXPECT_EQ(commands.mid(0, 5), (QByteArrayList{"USER anonymous\r\n", commands[1], "PWD\r\n",
                                                   "CWD pub\r\n", "TYPE I\r\n"}));
    EXPECT_EQ(commands.mid(9, 5), (QByteArrayList{"TYPE I\r\n", "SIZE b.bin\r\n", "MDTM b.bin\r\n",
                                                   "PASV\r\n", "RETR b.bin\r\n"}));
    EXPECT_EQ(commands[14], "CWD /home/u/other\r\n");
    EXPECT_EQ(commands[19], "RETR c.bin\r\n");
}

// A section ends before the file does: the transfer is aborted, and its replies (one or two,
// as servers differ) are skipped up to the PWD sent behind the ABOR; the next section of the
// same file then goes on with TYPE, PASV, REST and RETR only (its size is known).
TEST(FtpKeptConnection, TheNextSectionWaitsOutTheAbortedTransfer) {
    const QByteArray file = QByteArray(1000, 'a') + QByteArray(1000, 'b');
    FaultServer dataServer;
    dataServer.onConnection(FaultScript().send(file.left(1000)).stall());
    dataServer.onConnection(FaultScript().send(file.mid(1000)).close());
    FaultServer control;
    FaultScript script;
    // The file is in the log-on folder: no CWD. A range from 0 asks for the date.
    logOn(script).send("200 Type set\r\n").expectLine()
        .send("213 20240102150405\r\n").expectLine()
        .send(pasvReply(dataServer.port())).expectLine()
        .send("150 Opening\r\n").expectLine().expectLine()  // ABOR, PWD
        .send("426 Transfer aborted\r\n226 ABOR successful\r\n")
        .pause(200)
        .send("257 \"/home/u\"\r\n").expectLine()
        .send("200 Type set\r\n").expectLine()
        .send(pasvReply(dataServer.port())).expectLine()
        .send("350 Restarting\r\n").expectLine()
        .send("150 Opening\r\n226 Transfer complete\r\n")
        .stall();
    control.onConnection(script);

    THTTPClient client;
    client.ReuseFTPConnection = true;
    const QString address = QStringLiteral("ftp://127.0.0.1:%1/f.bin").arg(control.port());
    HttpClientRecorder recorder(client);
    ASSERT_TRUE(client.SetURL(address));
    client.ExpectedSize = 2000;
    client.SetRegetTo(999);
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(recorder.waitForDone());
    // The size learned for the first section serves the second: no SIZE.
    client.SetRegetPos(1000);
    client.SetRegetTo(0);
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(test::waitUntil([&] { return recorder.doneCount == 2; }));
    EXPECT_EQ(recorder.events, (QStringList{"header 206", "data", "done 0", "header 206", "data",
                                            "done 0"}));
    EXPECT_EQ(recorder.body, file);
    EXPECT_EQ(control.connectionCount(), 1);
    EXPECT_EQ(control.requests().mid(7), (QByteArrayList{"ABOR\r\n", "PWD\r\n", "TYPE I\r\n",
                                                         "PASV\r\n", "REST 1000\r\n",
                                                         "RETR f.bin\r\n"}));
}

// The server ends the kept connection: while it is idle (closed, or with a notice first), or
// as the next transfer's first command arrives. The next transfer logs on anew and the owner
// sees one ordinary transfer.
TEST(FtpKeptConnection, AConnectionTheServerEndedIsReplacedUnseen) {
    const struct {
        const char* name;
        std::function<void(FaultScript&)> afterFirst;
    } cases[] = {
        {"closed while idle", [](FaultScript& s) { s.close(); }},
        {"421 while idle", [](FaultScript& s) { s.send("421 Timeout\r\n").close(); }},
        {"closed at the next command", [](FaultScript& s) { s.expectLine().close(); }},
    };
    for (const auto& [name, afterFirst] : cases) {
        SCOPED_TRACE(name);
        FaultServer dataServer;
        dataServer.onConnection(FaultScript().send("first").close());
        dataServer.onConnection(FaultScript().send("again").close());
        FaultServer control;
        FaultScript first;
        transfer(logOn(first), dataServer.port(), 5).pause(100);
        afterFirst(first);
        control.onConnection(first);
        FaultScript second;
        transfer(logOn(second), dataServer.port(), 5).stall();
        control.onConnection(second);

        THTTPClient client;
        HttpClientRecorder recorder(client);
        client.ReuseFTPConnection = true;
        const QString site = QStringLiteral("ftp://127.0.0.1:%1/").arg(control.port());
        EXPECT_EQ(fetch(client, recorder, site + "f.bin").body, "first");
        // The server's end arrives while the connection is idle (it is kept for a second).
        test::waitUntil([] { return false; }, 300);
        const Fetched again = fetch(client, recorder, site + "g.bin");
        EXPECT_EQ(again.events, (QStringList{"header 200", "data", "done 0"}));
        EXPECT_EQ(again.body, "again");
        EXPECT_EQ(control.connectionCount(), 2);
    }
}

}  // namespace
}  // namespace vantrel
