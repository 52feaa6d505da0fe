#pragma once

#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <functional>

class QTcpSocket;

namespace vantrel {

// A small HTTP server for JSON-RPC on the loopback address only: POST /jsonrpc with a JSON
// body, one request per connection. It reads no more than a header of 16 KiB and a body of
// kMaxBodyBytes, gives a silent client ten seconds, and serves a few connections at a time;
// anything else gets an HTTP error and the connection closes. The answer to a browser's
// preflight (OPTIONS) lets web front ends call it; the calls themselves carry a token.
class JsonRpcServer : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kMaxBodyBytes = 1024 * 1024;
    static constexpr int kMaxConnections = 16;

    // Computes the answer to one request body (a JSON document) as a JSON document.
    using Handler = std::function<QByteArray(const QByteArray& body)>;

    explicit JsonRpcServer(Handler handler, QObject* parent = nullptr);

    // Listens on 127.0.0.1:`port` (0: a free port); false with error().
    bool listen(quint16 port);
    quint16 port() const { return server_.serverPort(); }
    QString error() const { return server_.errorString(); }

private:
    struct Request {
        QByteArray received;
        qsizetype headerEnd = -1;
        qint64 bodyLength = -1;
        QByteArray method;
        QByteArray path;
    };
    void accept();
    void read(QTcpSocket* socket);
    // Parses the header once it is whole; false when the request is refused (answered).
    bool parseHeader(QTcpSocket* socket, Request& request);
    void respond(QTcpSocket* socket, int status, const QByteArray& reason,
                 const QByteArray& body = {});

    Handler handler_;
    QTcpServer server_;
    QHash<QTcpSocket*, Request> requests_;
};

}  // namespace vantrel
