#pragma once

// A scriptable server on 127.0.0.1 for the faults no real server makes on purpose: a head split
// over many packets, a body cut short, a stall, a lying Content-Length, a Content-Range that does
// not match the request, a huge head, chunk sizes split across reads, a zero byte in a header,
// a reset in the middle of a reply.
//
// Writing a case: each case is a canned reply, the request bytes that must arrive and the outcome
// expected.
//
//   FaultServer server;
//   ASSERT_TRUE(server.listening());
//   server.onConnection(FaultScript()
//                           .expectRequest()
//                           .sendInPieces(HttpReply(200).body("hello").bytes(), 3)
//                           .close());
//   ... start the client on server.url("/file") and spin the event loop until it reports done:
//   ASSERT_TRUE(waitUntil([&] { return done; }));
//   EXPECT_EQ(server.requests().value(0), "GET /file HTTP/1.1\r\nHost: ...\r\n\r\n");
//   ... then check the outcome the client reported.
//
// Each accepted connection takes the next script given to onConnection(); when they run out,
// the last one answers every further connection (with none at all, connections are accepted
// and never answered). Alternatively onRequest() picks the reply steps from each request as it
// arrives (by path, Range header...), also on a kept-alive connection. HttpReply builds the
// reply bytes; an instant refusal needs no server at all: connect to unusedLoopbackPort().
//
// The server lives in the test's own thread and runs on its Qt event loop, like the client
// under test: no locks, requests() can be read at any time, and the order of events is the
// event loop's, so pieces sent with a gap reach a client in separate reads. The flip side: the
// test must spin the event loop (waitUntil, QSignalSpy::wait) and never block the thread (no
// waitForReadyRead and the like on a socket to this server). QTest::qWaitFor works too, but it
// sleeps 10 ms between rounds, which throttles a large transfer to a crawl.

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <memory>
#include <vector>

#include "support/fault_script.h"
#include "support/http_reply.h"
#include "support/loopback_port.h"
#include "support/wait_until.h"

namespace vantrel::test {

class FaultServer {
public:
    // Picks the steps that answer one request; they run right after it was read, and once
    // they end without closing, the next request on the connection is read and picked for.
    using Picker = std::function<FaultScript(const QByteArray& request)>;

    // Listens at once on a free port of 127.0.0.1.
    FaultServer();
    ~FaultServer();
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    bool listening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    // "http://127.0.0.1:<port>" followed by `path`.
    QString url(const QString& path = QStringLiteral("/")) const;

    // Queues the script for the next connection not yet given one.
    void onConnection(const FaultScript& script);
    // Answers every connection not covered by a queued script request by request.
    void onRequest(Picker picker);

    // Every request read by expectRequest, in order of arrival across all connections, then,
    // for each connection the client closed, any bytes it sent that no request took.
    QByteArrayList requests() const { return requests_; }
    int connectionCount() const { return static_cast<int>(connections_.size()); }

private:
    struct Connection;

    void accept();
    void advance(Connection& connection);
    void resumeAfter(Connection& connection, int ms);
    void finish(Connection& connection);

    QTcpServer server_;
    std::vector<FaultScript> queue_;
    size_t nextScript_ = 0;
    Picker picker_;
    std::vector<std::unique_ptr<Connection>> connections_;
    QByteArrayList requests_;
};

}  // namespace vantrel::test
