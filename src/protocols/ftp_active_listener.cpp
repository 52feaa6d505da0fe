/*
 * Opens a listening TCP socket for an active-mode FTP data connection and hands over the first
 * connection that comes from the expected server. listen binds to a port the system picks on the
 * given local address, reads that port back with getsockname and arms a QSocketNotifier. When the
 * notifier fires, onReadable accepts the queued connections one by one and closes each one from
 * another peer. The first from the server is emitted through accepted, and the listener then
 * closes itself. FtpPortArgument and FtpEprtArgument format an address and port as the arguments
 * of PORT and EPRT.
 */
#include "protocols/ftp_active_listener.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace vantrel {

FtpActiveListener::FtpActiveListener(QObject* parent) : QObject(parent) {}

FtpActiveListener::~FtpActiveListener() {
    close();
}

void FtpActiveListener::close() {
    // The notifier is released before the descriptor is closed, so it stops watching that
    // descriptor before the descriptor is closed.
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool FtpActiveListener::listen(const QHostAddress& local, const QHostAddress& server) {
    // A second call starts over: any earlier socket and notifier are released first, and server_
    // is replaced.
    close();
    server_ = server;
    sockaddr_storage storage{};
    // The storage stays zeroed apart from family and address, so the port is 0 and the system
    // picks a free one; getsockname later writes the chosen port back into the same storage.
    socklen_t length = 0;
    if (local.protocol() == QAbstractSocket::IPv4Protocol) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
        v4->sin_family = AF_INET;
        v4->sin_addr.s_addr = htonl(local.toIPv4Address());
        length = sizeof(sockaddr_in);
    } else if (local.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
        v6->sin6_family = AF_INET6;
        const Q_IPV6ADDR bytes = local.toIPv6Address();
        std::memcpy(&v6->sin6_addr, bytes.c, sizeof bytes.c);
        length = sizeof(sockaddr_in6);
    } else {
        return false;
    }
    // The socket is nonblocking so the accept4 in onReadable never waits; the backlog of 1 suits
    // the single connection the listener hands over.
    fd_ = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
        ::listen(fd_, 1) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        close();
        return false;
    }
    port_ = ntohs(storage.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&storage)->sin_port
                                               : reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &FtpActiveListener::onReadable);
    return true;
}

void FtpActiveListener::onReadable() {
    // The loop drains every queued connection; because the socket is nonblocking, accept4 fails
    // once the queue is empty and the method returns.
    while (fd_ >= 0) {
        sockaddr_storage storage{};
        socklen_t length = sizeof storage;
        const int connection = ::accept4(fd_, reinterpret_cast<sockaddr*>(&storage), &length,
                                         SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (connection < 0) return;
        const QHostAddress peer(reinterpret_cast<sockaddr*>(&storage));
        // Anyone who saw the port could connect first and send a file of their own.
        if (!peer.isEqual(server_, QHostAddress::ConvertV4MappedToIPv4)) {
            ::close(connection);
            continue;
        }
        // The listener closes before the signal so nothing more is accepted; the receiver now owns
        // `connection`, and this object never closes it.
        close();
        emit accepted(connection, peer);
        return;
    }
}

QByteArray FtpPortArgument(const QHostAddress& address, quint16 port) {
    return address.toString().replace(QLatin1Char('.'), QLatin1Char(',')).toLatin1() + ',' +
           QByteArray::number(port / 256) + ',' + QByteArray::number(port % 256);
}

QByteArray FtpEprtArgument(const QHostAddress& address, quint16 port) {
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    QHostAddress plain = address;
    // The scope id is cleared so the address text carries no "%interface" suffix.
    plain.setScopeId(QString());
    return QByteArray(v6 ? "|2|" : "|1|") + plain.toString().toLatin1() + '|' +
           QByteArray::number(port) + '|';
}

}  // namespace vantrel
