/*
 * Wraps a non-blocking TCP socket in Qt socket notifiers: connectTo starts an asynchronous
 * connect, adopt takes over a connected descriptor, and the write notifier first reports the
 * connect's outcome and later drains queued writes. The owner pulls bytes with read after the
 * readable signal; bytes handed back with unread come before the socket's and announce themselves
 * with a queued readable. While connecting, the read notifier stays off and watchReads or
 * watchWrites change nothing. close clears both notifiers, the descriptor and both buffers, and
 * connectTo and adopt each close first.
 */
#include "protocols/tcp_channel.h"

#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

namespace vantrel {

TcpChannel::TcpChannel(QObject* parent) : QObject(parent) {}

TcpChannel::~TcpChannel() {
    close();
}

// The address is built by family; any address that is not IPv4 is treated as IPv6, its scope
// turned into an interface index.
bool TcpChannel::connectTo(const QHostAddress& address, quint16 port) {
    close();
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        v4->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof(sockaddr_in);
    } else {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&v6->sin6_addr, bytes.c, sizeof bytes.c);
        v6->sin6_scope_id = scopeIndex(address.scopeId());
        length = sizeof(sockaddr_in6);
    }
    fd_ = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd_ < 0) return false;
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // A non-blocking connect normally fails with EINPROGRESS; its outcome arrives later through
    // the write notifier.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&storage), length) != 0 &&
        errno != EINPROGRESS) {
        close();
        return false;
    }
    connecting_ = true;
    peer_ = address;
    startNotifiers();
    // Reads wait for the connect to finish; onWritable turns them on then.
    readNotifier_->setEnabled(false);
    return true;
}

// The channel takes ownership of `fd` and closes it later. Reading follows the current setReading
// choice, and writes stay unwatched until something is queued.
void TcpChannel::adopt(int fd, const QHostAddress& peer) {
    close();
    fd_ = fd;
    peer_ = peer;
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    startNotifiers();
    readNotifier_->setEnabled(reading_);
    writeNotifier_->setEnabled(false);
}

void TcpChannel::startNotifiers() {
    readNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, &TcpChannel::onReadReady);
    writeNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
    connect(writeNotifier_.get(), &QSocketNotifier::activated, this, &TcpChannel::onWritable);
}

QHostAddress TcpChannel::localAddress() const {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
        return {};
    return QHostAddress(reinterpret_cast<sockaddr*>(&storage));
}

void TcpChannel::onReadReady() {
    emit readable();
}

void TcpChannel::onWriteReady() {
    flush();
}

void TcpChannel::watchWrites(bool on) {
    if (writeNotifier_ && !connecting_) writeNotifier_->setEnabled(on);
}

void TcpChannel::watchReads(bool on) {
    if (readNotifier_ && !connecting_) readNotifier_->setEnabled(on);
}

// At most one queued call is pending at a time, and it announces readable only if reading is still
// on and the socket still open.
void TcpChannel::readableLater() {
    if (readableQueued_) return;
    readableQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            readableQueued_ = false;
            if (reading_ && fd_ >= 0) onReadReady();
        },
        Qt::QueuedConnection);
}

void TcpChannel::unread(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    // Bytes handed back go in front of any still buffered, so the latest unread comes out first.
    unread_.prepend(bytes);
    readableLater();
}

// Serves buffered bytes only; when some remain, another readable is queued so the owner comes back
// for them.
qint64 TcpChannel::takeUnread(char* buffer, qint64 capacity) {
    const qint64 n = std::min<qint64>(capacity, unread_.size());
    std::memcpy(buffer, unread_.constData(), static_cast<size_t>(n));
    unread_.remove(0, n);
    if (!unread_.isEmpty()) readableLater();
    return n;
}

void TcpChannel::onWritable() {
    if (connecting_) {
        int err = 0;
        socklen_t size = sizeof err;
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &size);
        connecting_ = false;
        if (err != 0) {
            close();
            emit connectFailed();
            return;
        }
        writeNotifier_->setEnabled(!pending_.isEmpty());
        readNotifier_->setEnabled(reading_);
        emit connected();
        return;
    }
    onWriteReady();
}

void TcpChannel::write(const QByteArray& bytes) {
    pending_ += bytes;
    // Writes made while connecting only queue; they go out once connected, as the write notifier
    // is enabled for them then.
    if (!connecting_ && fd_ >= 0) flush();
}

// Sends until the socket would block; a partial send leaves the rest queued with the write
// notifier on, so onWritable continues it. MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE;
// any other error drops the queue and emits writeFailed.
void TcpChannel::flush() {
    while (!pending_.isEmpty()) {
        const ssize_t sent =
            ::send(fd_, pending_.constData(), static_cast<size_t>(pending_.size()), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            pending_.clear();
            writeNotifier_->setEnabled(false);
            emit writeFailed();
            return;
        }
        pending_.remove(0, sent);
    }
    if (writeNotifier_) writeNotifier_->setEnabled(!pending_.isEmpty());
}

qint64 TcpChannel::read(char* buffer, qint64 capacity) {
    if (!unread_.isEmpty()) return takeUnread(buffer, capacity);
    if (fd_ < 0) return kClosed;
    while (true) {
        const ssize_t n = ::recv(fd_, buffer, static_cast<size_t>(capacity), 0);
        // 0 means the peer closed; kNothingYet means no bytes are waiting yet.
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return kNothingYet;
        return kFailed;
    }
}

void TcpChannel::setReading(bool on) {
    reading_ = on;
    if (readNotifier_ && !connecting_) readNotifier_->setEnabled(on);
    if (on && !unread_.isEmpty()) readableLater();
}

// True only with nothing buffered either way and a one-byte peek that would block, so waiting data
// or a closed peer, whose peek gives 0, counts as not idle.
bool TcpChannel::idleAndOpen() const {
    if (fd_ < 0 || connecting_ || !unread_.isEmpty() || !pending_.isEmpty()) return false;
    char byte = 0;
    const ssize_t n = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

void TcpChannel::close() {
    readNotifier_.reset();
    writeNotifier_.reset();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    connecting_ = false;
    pending_.clear();
    unread_.clear();
}

// A numeric scope is the index itself; a name is looked up by interface, and an empty scope gives
// 0.
quint32 scopeIndex(const QString& scope) {
    bool numeric = false;
    const uint number = scope.toUInt(&numeric);
    if (numeric) return number;
    return scope.isEmpty() ? 0 : ::if_nametoindex(scope.toLocal8Bit().constData());
}

}  // namespace vantrel
