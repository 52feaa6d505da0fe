/*
 * Serves JSON-RPC over HTTP on the loopback address, one request per connection. accept admits up
 * to kMaxConnections sockets, each with a Request in requests_ and a ten-second abort timer. read
 * gathers bytes, finds the blank line that ends the header, and lets parseHeader check the method,
 * path and length. Once the body is whole, read passes it to the handler. respond writes the
 * status and CORS headers, drops the socket from requests_ and closes it, so each connection ends
 * after one reply.
 */
#include "shell/json_rpc_server.h"

#include <QTcpSocket>
#include <QTimer>

namespace vantrel {

namespace {

constexpr qsizetype kMaxHeaderBytes = 16 * 1024;
constexpr int kRequestTimeoutMs = 10000;

}  // namespace

JsonRpcServer::JsonRpcServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {
    server_.setMaxPendingConnections(kMaxConnections);
    connect(&server_, &QTcpServer::newConnection, this, &JsonRpcServer::accept);
}

bool JsonRpcServer::listen(quint16 port) {
    return server_.listen(QHostAddress::LocalHost, port);
}

void JsonRpcServer::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // Connections over the limit are aborted at once and not queued.
        if (requests_.size() >= kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        requests_.insert(socket, Request{});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            requests_.remove(socket);
            socket->deleteLater();
        });
        // The timer uses the socket as its context, so it does not fire after the socket is gone.
        // A client still sending after ten seconds is cut off, even in mid-request.
        QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { socket->abort(); });
    }
}

void JsonRpcServer::respond(QTcpSocket* socket, int status, const QByteArray& reason,
                            const QByteArray& body) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    head += "Content-Type: application/json-rpc\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "Access-Control-Allow-Origin: *\r\n";
    head += "Access-Control-Allow-Methods: POST, OPTIONS\r\n";
    head += "Access-Control-Allow-Headers: Content-Type\r\n";
    head += "Connection: close\r\n\r\n";
    requests_.remove(socket);
    // Dropping this object's connections stops further reads and the cleanup lambda. The socket
    // then deletes itself once it is disconnected.
    socket->disconnect(this);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->write(head + body);
    socket->disconnectFromHost();
}

bool JsonRpcServer::parseHeader(QTcpSocket* socket, Request& request) {
    // Only the header part is split. Lines end in CR LF, and trimming removes the CR.
    const QList<QByteArray> lines = request.received.left(request.headerEnd).split('\n');
    // A start line such as "POST /jsonrpc HTTP/1.1" gives method POST and path /jsonrpc; missing
    // parts become empty.
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    request.path = start.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = false;
            request.bodyLength = value.toLongLong(&ok);
            // A later Content-Length header overrides an earlier one.
            if (!ok || request.bodyLength < 0) {
                respond(socket, 400, "Bad Request");
                return false;
            }
        } else if (name == "transfer-encoding") {
            respond(socket, 411, "Length Required");
            return false;
        }
    }
    // OPTIONS is answered with 204 before the path is checked, so a preflight to any path
    // succeeds.
    if (request.method == "OPTIONS") {
        respond(socket, 204, "No Content");
        return false;
    }
    if (request.method != "POST") {
        respond(socket, 405, "Method Not Allowed");
        return false;
    }
    if (request.path != "/jsonrpc") {
        respond(socket, 404, "Not Found");
        return false;
    }
    // -1 means that no Content-Length header was seen.
    if (request.bodyLength < 0) {
        respond(socket, 411, "Length Required");
        return false;
    }
    if (request.bodyLength > kMaxBodyBytes) {
        respond(socket, 413, "Payload Too Large");
        return false;
    }
    return true;
}

void JsonRpcServer::read(QTcpSocket* socket) {
    auto found = requests_.find(socket);
    if (found == requests_.end()) return;
    Request& request = *found;
    // Reads are capped, so the buffer never holds more than the header limit plus its terminator,
    // or, once the header is known, more than the header, the separator and the declared body.
    // Bytes past that stay unread in the socket. For example, headerEnd 100 and bodyLength 50
    // allow 154 bytes in all.
    const qint64 room = request.headerEnd < 0
                            ? kMaxHeaderBytes + 4 - request.received.size()
                            : request.headerEnd + 4 + request.bodyLength - request.received.size();
    request.received += socket->read(std::max<qint64>(room, 0));
    if (request.headerEnd < 0) {
        request.headerEnd = request.received.indexOf("\r\n\r\n");
        if (request.headerEnd < 0) {
            // While the header is incomplete, the server waits for more bytes unless the buffer
            // has grown past 16 KiB.
            if (request.received.size() > kMaxHeaderBytes)
                respond(socket, 431, "Request Header Fields Too Large");
            return;
        }
        // A refused request has already been answered and removed from requests_, so `request`
        // must not be used after this point.
        if (!parseHeader(socket, request)) return;
    }
    const QByteArray body = request.received.mid(request.headerEnd + 4);
    // The body may arrive over several readyRead signals.
    if (body.size() < request.bodyLength) return;
    // A Content-Length of 0 passes an empty body to the handler at once.
    respond(socket, 200, "OK", handler_(body.left(request.bodyLength)));
}

}  // namespace vantrel
