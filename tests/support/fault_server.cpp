#include "support/fault_server.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <QScopeGuard>
#include <QTcpSocket>
#include <QTimer>
#include <optional>

namespace vantrel::test {

using Kind = FaultScript::Step::Kind;

struct FaultServer::Connection {
    QTcpSocket* socket = nullptr;
    std::vector<FaultScript::Step> steps;
    size_t next = 0;
    bool picking = false;  // each request read gets its steps from the picker
    bool pausing = false;  // waiting for resumeAfter()'s timer
    bool running = false;  // inside advance(): flush() may signal back into it
    bool finished = false;
    QByteArray received;  // bytes from the client not yet taken by a request
};

namespace {

constexpr int kDeliveryPollMs = 5;

// Takes one whole request (head, then a body of Content-Length) off the front of `buffer`.
std::optional<QByteArray> takeRequest(QByteArray& buffer) {
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) return std::nullopt;
    qsizetype total = headEnd + 4;
    bool valid = false;
    const qint64 bodyLength = headerValue(buffer.left(total), "Content-Length").toLongLong(&valid);
    if (valid && bodyLength > 0) total += bodyLength;
    if (buffer.size() < total) return std::nullopt;
    QByteArray request = buffer.left(total);
    buffer.remove(0, total);
    return request;
}

}  // namespace

FaultServer::FaultServer() {
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { accept(); });
    server_.listen(QHostAddress::LocalHost, 0);
}

FaultServer::~FaultServer() {
    // The sockets die with server_; nothing of theirs may call back into a half-destroyed us.
    for (const auto& connection : connections_)
        QObject::disconnect(connection->socket, nullptr, nullptr, nullptr);
    QObject::disconnect(&server_, nullptr, nullptr, nullptr);
}

QString FaultServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void FaultServer::onConnection(const FaultScript& script) {
    queue_.push_back(script);
}

void FaultServer::onRequest(Picker picker) {
    picker_ = std::move(picker);
}

void FaultServer::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto connection = std::make_unique<Connection>();
        Connection* c = connection.get();
        c->socket = socket;
        if (nextScript_ < queue_.size()) {
            c->steps = queue_[nextScript_++].steps();
        } else if (picker_) {
            c->picking = true;
            c->steps = FaultScript().expectRequest().steps();
        } else if (!queue_.empty()) {
            c->steps = queue_.back().steps();
        }
        connections_.push_back(std::move(connection));

        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, c] {
            c->received += c->socket->readAll();
            advance(*c);
        });
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, c] { advance(*c); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, c] { finish(*c); });
        advance(*c);
    }
}

void FaultServer::advance(Connection& c) {
    if (c.running) return;  // the outer call's loop picks up whatever changed
    c.running = true;
    const auto done = qScopeGuard([&c] { c.running = false; });
    while (!c.finished && !c.pausing && c.next < c.steps.size()) {
        // A step starts only once everything sent before it has left for the kernel.
        if (c.socket->bytesToWrite() > 0) return;
        const FaultScript::Step step = c.steps[c.next];
        switch (step.kind) {
            case Kind::ExpectRequest: {
                const std::optional<QByteArray> request = takeRequest(c.received);
                if (!request) return;  // resumes on readyRead
                requests_.append(*request);
                ++c.next;
                if (c.picking) {
                    std::vector<FaultScript::Step> reply = picker_(*request).steps();
                    reply.push_back({Kind::ExpectRequest, {}, 0});
                    c.steps.insert(c.steps.begin() + static_cast<std::ptrdiff_t>(c.next),
                                   reply.begin(), reply.end());
                }
                break;
            }
            case Kind::ExpectLine: {
                const qsizetype end = c.received.indexOf('\n');
                if (end < 0) return;  // resumes on readyRead
                requests_.append(c.received.left(end + 1));
                c.received.remove(0, end + 1);
                ++c.next;
                break;
            }
            case Kind::ExpectBytes: {
                if (c.received.size() < step.ms) return;  // resumes on readyRead
                requests_.append(c.received.left(step.ms));
                c.received.remove(0, step.ms);
                ++c.next;
                break;
            }
            case Kind::Send:
                ++c.next;
                c.socket->write(step.bytes);
                c.socket->flush();
                break;
            case Kind::Pause:
                ++c.next;
                resumeAfter(c, step.ms);
                return;
            case Kind::Stall:
                c.next = c.steps.size();
                return;
            case Kind::Close:
                // Half-close: the client sees FIN right after the data, and the socket goes on
                // reading, so a request still in flight cannot turn the close into a reset.
                c.next = c.steps.size();
                ::shutdown(static_cast<int>(c.socket->socketDescriptor()), SHUT_WR);
                return;
            case Kind::Reset: {
                // A reset drops what the kernel has not delivered yet: wait until the client's
                // side holds every byte sent, so that the cut falls where the script put it.
                const int fd = static_cast<int>(c.socket->socketDescriptor());
                int undelivered = 0;
                if (::ioctl(fd, SIOCOUTQ, &undelivered) == 0 && undelivered > 0) {
                    resumeAfter(c, kDeliveryPollMs);
                    return;
                }
                c.next = c.steps.size();
                const linger abortive{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
                c.socket->abort();
                return;
            }
        }
    }
}

void FaultServer::resumeAfter(Connection& c, int ms) {
    c.pausing = true;
    QTimer::singleShot(ms, c.socket, [this, &c] {
        c.pausing = false;
        advance(c);
    });
}

void FaultServer::finish(Connection& c) {
    if (c.finished) return;
    c.finished = true;
    if (c.socket->isOpen()) c.received += c.socket->readAll();
    if (!c.received.isEmpty()) requests_.append(c.received);
    c.received.clear();
}

}  // namespace vantrel::test
