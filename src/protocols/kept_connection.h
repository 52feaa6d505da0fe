#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <memory>

namespace vantrel {

class TcpChannel;

// Whether an HTTP answer leaves its connection open for another request: HTTP/1.1 unless it
// says "Connection: close", HTTP/1.0 only when it says "keep-alive". `header` is the status
// line and header lines as received.
bool AnswerKeepsConnection(const QByteArray& header);

// The connection of a finished request, kept for the next request of the same worker to the
// same place, so that a download asked for in spans pays one connect (and one TLS handshake)
// per connection rather than one per span. It holds at most one connection and hands it out
// only for the same route and while it is fresh: a server closes idle connections after a
// while, and one it closed meanwhile is found only when the next request gets no answer.
class KeptConnection {
public:
    KeptConnection();
    ~KeptConnection();
    KeptConnection(const KeptConnection&) = delete;
    KeptConnection& operator=(const KeptConnection&) = delete;

    // Keeps `channel` (reading off) for requests along `route`, a key naming where it leads.
    void keep(std::unique_ptr<TcpChannel> channel, const QString& route);
    // The kept connection when it leads along `route` and is fresh; null otherwise. Whatever
    // was kept is handed out or dropped.
    std::unique_ptr<TcpChannel> take(const QString& route);
    void drop();

    // How long a connection stays fresh: well below the idle time-outs of common servers.
    static constexpr qint64 kFreshMs = 15000;

private:
    std::unique_ptr<TcpChannel> channel_;
    QString route_;
    QElapsedTimer since_;
};

}  // namespace vantrel
