#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "support/fault_server.h"

namespace vantrel::test {

// A FaultServer that serves one file of pattern bytes (patternBytes) at every path and
// honours ranges as a well-behaved server does: "Range: bytes=A-B" gets a 206 with its
// Content-Range (a 416 when A is past the end), anything else a 200 with the whole file. A test
// changes the answer to any request through `answer`, and builds on the honest reply with reply().
class PatternFileServer {
public:
    struct Request {
        int number = 0;  // counted from 1, across all connections
        QByteArray text;
        QByteArray path;      // as on the request line
        bool ranged = false;  // a Range the file can satisfy
        qint64 first = 0;     // the range asked, or the whole file
        qint64 last = -1;
    };
    // The steps for a request, or nullopt for the honest reply. Replies that leave the
    // connection open for the next request keep it alive.
    using Answer = std::function<std::optional<FaultScript>(const Request& request)>;

    explicit PatternFileServer(qint64 size, quint32 seed = 1);

    bool listening() const { return server_.listening(); }
    QString url(const QString& path) const { return server_.url(path); }
    // Every request read, in order.
    QByteArrayList requests() const { return server_.requests(); }
    int connectionCount() const { return server_.connectionCount(); }

    // The honest reply to a request: its head and body.
    HttpReply reply(const Request& request) const;
    // The file's bytes in [first, last].
    QByteArray bytes(qint64 first, qint64 last) const;

    qint64 size;
    quint32 seed;
    Answer answer;
    qint64 servedBytes = 0;  // body bytes of the honest replies sent

private:
    FaultServer server_;
    int count_ = 0;
};

}  // namespace vantrel::test
