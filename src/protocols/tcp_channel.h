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
//
// A subclass may carry another layer on the same socket (TLS): read, write, setReading and
// close are its interface, and the socket's readiness reaches it through onReadReady and
// onWriteReady.
class TcpChannel : public QObject {
    Q_OBJECT

public:
    explicit TcpChannel(QObject* parent = nullptr);
    ~TcpChannel() override;

    // Starts connecting. False when the attempt failed at once; otherwise connected() or
    // connectFailed() follows.
    bool connectTo(const QHostAddress& address, quint16 port);
    // Takes a socket that is already connected (accepted from a listening one).
    void adopt(int fd, const QHostAddress& peer);
    // The address the channel connected to (or was accepted from).
    const QHostAddress& peerAddress() const { return peer_; }
    // The local address of the connected socket.
    QHostAddress localAddress() const;

    // Result of read(): a byte count above 0, or one of these.
    static constexpr qint64 kNothingYet = -1;  // no data now: wait for readable()
    static constexpr qint64 kClosed = 0;       // the peer closed the connection
    static constexpr qint64 kFailed = -2;      // a socket error
    virtual qint64 read(char* buffer, qint64 capacity);

    // Queues bytes; they are sent as the connection accepts them.
    virtual void write(const QByteArray& bytes);

    // Whether readable() is raised; off keeps unread data in the kernel.
    virtual void setReading(bool on);

    // Gives bytes back: the next reads return them first (what a tunnel's reply carried
    // beyond its own end belongs to the protocol behind it).
    void unread(const QByteArray& bytes);

    virtual void close();

    // Whether the connection is open with nothing waiting to be read or sent: one kept between
    // requests that the peer has closed, or that holds bytes nobody asked for, is not.
    virtual bool idleAndOpen() const;

signals:
    void connected();
    void connectFailed();
    void readable();
    void writeFailed();

protected:
    // The socket has data (or news) to read; the plain channel tells its reader.
    virtual void onReadReady();
    // The socket takes more bytes.
    virtual void onWriteReady();
    // Raises readable() once from the event loop, while reading is on.
    void readableLater();
    bool reading() const { return reading_; }
    void watchWrites(bool on);
    void watchReads(bool on);
    // The bytes given back with unread, served by read first: how many were copied.
    qint64 takeUnread(char* buffer, qint64 capacity);

    int fd_ = -1;

private:
    void onWritable();
    void flush();
    void startNotifiers();

    bool connecting_ = false;
    bool reading_ = true;
    bool readableQueued_ = false;
    QHostAddress peer_;
    QByteArray pending_;
    QByteArray unread_;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
};

// The interface index of an IPv6 scope: a number as it is, an interface name ("lo" of
// "fe80::1%lo") as the system numbers it; 0 (no scope) when there is none or no such
// interface.
quint32 scopeIndex(const QString& scope);

}  // namespace vantrel
