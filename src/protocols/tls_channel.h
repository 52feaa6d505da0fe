#pragma once

#include "protocols/tcp_channel.h"

using SSL = struct ssl_st;

namespace vantrel {

class TlsContext;

// A TCP connection that carries TLS once startTls() was called: connecting, and any proxy
// tunnel, happen in the clear first; from the handshake on, read and write carry the
// decrypted bytes, straight into the caller's buffer as the plain channel does.
//
// Things TLS changes: bytes already decrypted and held by the TLS layer raise no socket
// event, so the channel raises readable() itself for them (also when reading is switched
// back on); a read may need the socket to be writable and a write readable; and an end
// without the peer's close_notify is a cut (kFailed), not an end of the data.
class TlsChannel : public TcpChannel {
    Q_OBJECT

public:
    explicit TlsChannel(QObject* parent = nullptr);
    ~TlsChannel() override;

    // Starts the handshake with `host` on the connected socket: secured() or tlsFailed()
    // follows.
    void startTls(TlsContext& context, const QString& host, quint16 port);
    bool secure() const { return state_ == State::kSecure; }
    // The last handshake resumed a session.
    bool resumedSession() const;

    qint64 read(char* buffer, qint64 capacity) override;
    void write(const QByteArray& bytes) override;
    void setReading(bool on) override;
    void close() override;
    bool idleAndOpen() const override;

signals:
    void secured();
    // `reason` names what failed: the certificate check's own words when the certificate was
    // refused (`certificate` true), else OpenSSL's or the system's.
    void tlsFailed(const QString& reason, bool certificate);

protected:
    void onReadReady() override;
    void onWriteReady() override;

private:
    enum class State { kPlain, kHandshake, kSecure, kFailed };

    void continueHandshake();
    void flushTls();
    // The wait that OpenSSL asked for, from the last call's error.
    void waitFor(int sslError);
    void raiseIfPending();

    SSL* ssl_ = nullptr;
    State state_ = State::kPlain;
    QByteArray outgoing_;
    // A read had to wait for the socket to be writable.
    bool readWantsWrite_ = false;
    // The end (close or error) met after data was returned: the next read reports it.
    qint64 pendingResult_ = kNothingYet;
};

}  // namespace vantrel
