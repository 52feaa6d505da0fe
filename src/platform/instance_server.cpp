/*
 * Serves hand-off requests for the running instance. claim takes a lock file and listens on a
 * socket beside it; acceptConnections refuses peers of another user and connections past a cap,
 * and serve collects each connection's bytes until parseRequest reports a whole or an invalid
 * request. A whole request is answered through the handler, or held until setHandler supplies one;
 * each connection gets one answer and is then closed.
 */
#include "platform/instance_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QTimer>
#include <utility>

#include "platform/instance_protocol.h"

namespace vantrel {

namespace {

// A client that connects and then says nothing must not hold the connection forever.
constexpr int kRequestTimeoutMs = 10000;
// Hand-offs come one at a time from people and browsers; more at once than this are a flood,
// and each holds a buffer of up to InstanceProtocol::kMaxTextBytes.
constexpr int kMaxOpenConnections = 16;

std::optional<uid_t> peerUid(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // SO_PEERCRED gives the credentials the kernel recorded for the process at the other end of
    // the Unix socket.
    if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED,
                     &credentials, &size) != 0)
        return std::nullopt;
    return credentials.uid;
}

}  // namespace

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {
    connect(&server_, &QLocalServer::newConnection, this, &InstanceServer::acceptConnections);
}

InstanceServer::Claim InstanceServer::claim(const QString& folder) {
    lock_ = std::make_unique<QLockFile>(folder + InstanceProtocol::lockName());
    // tryLock(0) does not wait; LockFailedError means another process holds the lock, any other
    // error means the lock file could not be made.
    if (!lock_->tryLock(0)) {
        const bool held = lock_->error() == QLockFile::LockFailedError;
        error_ = held ? QStringLiteral("another instance is running")
                      : QStringLiteral("cannot create the instance lock in ") + folder;
        // Dropping the lock object leaves a failed claim holding nothing.
        lock_.reset();
        return held ? Claim::kAlreadyRunning : Claim::kFailed;
    }
    // Holding the lock, any socket file left behind is a dead instance's.
    const QString path = folder + InstanceProtocol::socketName();
    // Deletes the stale socket file so listen does not fail on an address in use.
    QLocalServer::removeServer(path);
    return listenAt(path) ? Claim::kClaimed : Claim::kFailed;
}

bool InstanceServer::listenAt(const QString& path, bool anyUserMayConnect) {
    server_.setSocketOptions(anyUserMayConnect ? QLocalServer::WorldAccessOption
                                               : QLocalServer::UserAccessOption);
    if (!server_.listen(path)) {
        error_ = path + QStringLiteral(": ") + server_.errorString();
        return false;
    }
    return true;
}

void InstanceServer::acceptConnections() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        // Parented to the server, every accepted socket is destroyed with it at the latest.
        socket->setParent(this);
        const std::optional<uid_t> uid = peerUid(*socket);
        if (!uid || *uid != ::geteuid()) {
            // When the credentials could not be read, the signal carries (uid_t)-1.
            emit peerRefused(uid.value_or(static_cast<uid_t>(-1)));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (open_ >= kMaxOpenConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++open_;
        connect(socket, &QObject::destroyed, this, [this] { --open_; });
        serve(socket);
    }
}

void InstanceServer::serve(QLocalSocket* socket) {
    // The timer is a child of the socket, so it dies with it and never fires on a deleted socket.
    auto* timeout = new QTimer(socket);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    timeout->start(kRequestTimeoutMs);

    // Shared ownership keeps the buffer alive as long as the readyRead lambda that captures it.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, timeout] {
        buffer->append(socket->readAll());
        const InstanceProtocol::ParseResult parsed = InstanceProtocol::parseRequest(*buffer);
        if (parsed.state == InstanceProtocol::ParseState::kIncomplete) return;
        timeout->stop();
        // From here no further bytes of this socket are read, so each connection gets at most one
        // answer.
        socket->disconnect(this);
        if (parsed.state == InstanceProtocol::ParseState::kInvalid) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        if (!handler_) {
            // QPointer turns null if the socket is deleted while waiting, for instance after the
            // client disconnects.
            held_ << Held{socket, parsed.request.kind, parsed.request.text};
            return;
        }
        answer(socket, parsed.request.kind, parsed.request.text);
    });
}

void InstanceServer::setHandler(Handler handler) {
    handler_ = std::move(handler);
    // An empty handler only clears; requests keep being held.
    if (!handler_) return;
    // A sender that gave up waiting sends again: only requests still waiting are taken.
    for (const Held& held : std::exchange(held_, {}))
        if (held.socket && held.socket->state() == QLocalSocket::ConnectedState)
            answer(held.socket, held.kind, held.text);
}

void InstanceServer::answer(QLocalSocket* socket, int kind, const QString& text) {
    // The handler's result goes back as the four-byte answer; disconnectFromServer closes once the
    // pending bytes are written.
    socket->write(InstanceProtocol::encodeAnswer(handler_(kind, text)));
    socket->disconnectFromServer();
}

}  // namespace vantrel
