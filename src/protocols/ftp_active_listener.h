#pragma once

#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace vantrel {

// The listening socket of an FTP data connection in active mode: the server connects to it.
// Only the server the control connection reached may: a connection from anywhere else is
// closed at once and the socket goes on waiting.
class FtpActiveListener : public QObject {
    Q_OBJECT

public:
    explicit FtpActiveListener(QObject* parent = nullptr);
    ~FtpActiveListener() override;

    // Listens on a free port of `local` (the control connection's own address) for a
    // connection from `server`. False when no socket could be made.
    bool listen(const QHostAddress& local, const QHostAddress& server);
    quint16 port() const { return port_; }

signals:
    // The server connected: `fd` is the data connection, now the receiver's.
    void accepted(int fd, const QHostAddress& peer);

private:
    void onReadable();
    void close();

    int fd_ = -1;
    quint16 port_ = 0;
    QHostAddress server_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// The argument of "PORT" for an IPv4 address and port: "h1,h2,h3,h4,p1,p2".
QByteArray FtpPortArgument(const QHostAddress& address, quint16 port);
// The argument of "EPRT": "|1|10.0.0.1|6446|" or "|2|::1|6446|".
QByteArray FtpEprtArgument(const QHostAddress& address, quint16 port);

}  // namespace vantrel
