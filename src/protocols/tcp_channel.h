#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace vantrel {

// One non-blocking TCP connection driven by the event loop. Received bytes are read
// straight into the caller's buffer (no copy in between), and reading can be switched off,
// which leaves the data in the kernel and so holds back the server.
class TcpChannel : public QObject {
    Q_OBJECT

public:
    explicit TcpChannel(QObject* parent = nullptr);
    ~TcpChannel() override;

    // Starts connecting. False when the attempt failed at once; otherwise connected() or
    // connectFailed() follows.
    bool connectTo(const QHostAddress& address, quint16 port);

    // Result of read(): a byte count above 0, or one of these.
    static constexpr qint64 kNothingYet = -1;  // no data now: wait for readable()
    static constexpr qint64 kClosed = 0;       // the peer closed the connection
    static constexpr qint64 kFailed = -2;      // a socket error
    qint64 read(char* buffer, qint64 capacity);

    // Queues bytes; they are sent as the connection accepts them.
    void write(const QByteArray& bytes);

    // Whether readable() is raised; off keeps unread data in the kernel.
    void setReading(bool on);

    void close();

signals:
    void connected();
    void connectFailed();
    void readable();
    void writeFailed();

private:
    void onWritable();
    void flush();

    int fd_ = -1;
    bool connecting_ = false;
    bool reading_ = true;
    QByteArray pending_;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
};

// The interface index of an IPv6 scope: a number as it is, an interface name ("lo" of
// "fe80::1%lo") as the system numbers it; 0 (no scope) when there is none or no such
// interface.
quint32 scopeIndex(const QString& scope);

}  // namespace vantrel
