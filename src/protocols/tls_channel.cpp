/*
 * Runs a TLS client connection on the TcpChannel socket, with a state switch of plain, handshake,
 * secure and failed. startTls gets an OpenSSL object from TlsContext and starts the handshake, and
 * from then on socket events from onReadReady and onWriteReady are routed by state. Once secure,
 * read decrypts into the caller's buffer, and write adds to outgoing_, which flushTls passes to
 * OpenSSL. waitFor turns OpenSSL's want-read or want-write into the notifiers to watch. close
 * frees the OpenSSL object and returns to the plain state, so the channel can be used again.
 */
#include "protocols/tls_channel.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>

#include "platform/system_io.h"
#include "protocols/tls_context.h"

namespace vantrel {

TlsChannel::TlsChannel(QObject* parent) : TcpChannel(parent) {}

TlsChannel::~TlsChannel() {
    close();
}

// Expects fd_ to be connected already. On failure the context's own problem is reported before
// OpenSSL's error queue, with certificate false.
void TlsChannel::startTls(TlsContext& context, const QString& host, quint16 port) {
    ssl_ = context.newConnection(host, port);
    if (!ssl_ || SSL_set_fd(ssl_, fd_) != 1) {
        state_ = State::kFailed;
        const QString problem = context.problem();
        emit tlsFailed(problem.isEmpty() ? takeTlsErrors() : problem, false);
        return;
    }
    state_ = State::kHandshake;
    continueHandshake();
}

bool TlsChannel::resumedSession() const {
    return ssl_ && SSL_session_reused(ssl_) == 1;
}

void TlsChannel::continueHandshake() {
    // Both are cleared so that after a failure the queue and errno describe only this SSL_connect.
    // If neither holds anything, the peer closed the connection silently.
    ERR_clear_error();
    errno = 0;
    const int result = SSL_connect(ssl_);
    if (result == 1) {
        state_ = State::kSecure;
        // Writes are watched afterwards only if write() queued bytes into outgoing_ during the
        // handshake.
        watchReads(reading());
        if (!outgoing_.isEmpty())
            flushTls();
        else
            watchWrites(false);
        emit secured();
        return;
    }
    const int error = SSL_get_error(ssl_, result);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        waitFor(error);
        return;
    }
    state_ = State::kFailed;
    watchReads(false);
    watchWrites(false);
    // A refused certificate shows up in the verify result, so it is reported with certificate
    // true.
    const long verdict = SSL_get_verify_result(ssl_);
    if (verdict != X509_V_OK) {
        emit tlsFailed(QString::fromLatin1(X509_verify_cert_error_string(verdict)), true);
        return;
    }
    QString reason = takeTlsErrors();
    if (reason.isEmpty())
        reason = errno != 0 ? systemErrorText(errno)
                            : QStringLiteral("the server closed the connection during the handshake");
    emit tlsFailed(reason, false);
}

void TlsChannel::waitFor(int sslError) {
    // During the handshake both directions may be needed whatever the reader wants.
    watchReads(sslError == SSL_ERROR_WANT_READ || state_ == State::kHandshake || reading());
    watchWrites(sslError == SSL_ERROR_WANT_WRITE || !outgoing_.isEmpty());
}

qint64 TlsChannel::read(char* buffer, qint64 capacity) {
    if (state_ == State::kFailed) return kFailed;
    if (state_ == State::kPlain) return TcpChannel::read(buffer, capacity);
    if (state_ != State::kSecure) return kNothingYet;
    // A close or error held back by the previous read is reported once now, and the field goes
    // back to empty.
    if (pendingResult_ != kNothingYet) return std::exchange(pendingResult_, kNothingYet);
    qint64 got = 0;
    // kClosed is 0, so "no end met" is kNothingYet, never 0.
    qint64 end = kNothingYet;
    // Several records at once: the caller's buffer is large, a record at most 16 KiB.
    while (got < capacity) {
        ERR_clear_error();
        size_t n = 0;
        const int ok = SSL_read_ex(ssl_, buffer + got, static_cast<size_t>(capacity - got), &n);
        if (ok == 1) {
            got += static_cast<qint64>(n);
            continue;
        }
        const int error = SSL_get_error(ssl_, ok);
        if (error == SSL_ERROR_WANT_READ) break;
        if (error == SSL_ERROR_WANT_WRITE) {
            readWantsWrite_ = true;
            watchWrites(true);
            break;
        }
        // close_notify ends the data; anything else (a bare close included) cuts it.
        end = error == SSL_ERROR_ZERO_RETURN ? kClosed : kFailed;
        break;
    }
    // For example, with a 64 KiB buffer, 10000 bytes followed by close_notify returns 10000 and
    // stores kClosed. readableLater then brings the caller back, and its next read returns 0.
    if (got > 0 && end != kNothingYet) {
        pendingResult_ = end;
        readableLater();
    }
    // A full buffer may leave decrypted bytes inside OpenSSL, and those raise no socket event.
    if (got == capacity) raiseIfPending();
    return got > 0 ? got : end;
}

// Bytes decrypted and held by OpenSSL raise no socket event: this raises one for them.
void TlsChannel::raiseIfPending() {
    if (ssl_ && SSL_pending(ssl_) > 0) readableLater();
}

void TlsChannel::write(const QByteArray& bytes) {
    if (state_ == State::kPlain) {
        TcpChannel::write(bytes);
        return;
    }
    outgoing_ += bytes;
    if (state_ == State::kSecure) flushTls();
}

void TlsChannel::flushTls() {
    while (!outgoing_.isEmpty()) {
        ERR_clear_error();
        size_t n = 0;
        const int ok = SSL_write_ex(ssl_, outgoing_.constData(),
                                    static_cast<size_t>(outgoing_.size()), &n);
        if (ok == 1) {
            outgoing_.remove(0, static_cast<qsizetype>(n));
            continue;
        }
        const int error = SSL_get_error(ssl_, ok);
        if (error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ) {
            waitFor(error);
            return;
        }
        outgoing_.clear();
        watchWrites(false);
        emit writeFailed();
        return;
    }
    // Once everything is sent, writes stay watched only while a read is waiting for the socket to
    // become writable.
    watchWrites(readWantsWrite_);
}

void TlsChannel::setReading(bool on) {
    // During the handshake reads are never switched off, because continueHandshake depends on read
    // events.
    TcpChannel::setReading(on || state_ == State::kHandshake);
    if (on && state_ == State::kSecure) raiseIfPending();
}

void TlsChannel::onReadReady() {
    switch (state_) {
        case State::kPlain:
            TcpChannel::onReadReady();
            return;
        case State::kHandshake:
            continueHandshake();
            return;
        case State::kSecure:
            // Queued bytes are retried here because a write may have been waiting for the socket
            // to become readable.
            if (!outgoing_.isEmpty()) flushTls();
            emit readable();
            return;
        case State::kFailed:
            watchReads(false);
            return;
    }
}

void TlsChannel::onWriteReady() {
    switch (state_) {
        case State::kPlain:
            TcpChannel::onWriteReady();
            return;
        case State::kHandshake:
            continueHandshake();
            return;
        case State::kSecure:
            flushTls();
            // A read that asked for writability can go ahead now, so the reader is told to read
            // again.
            if (std::exchange(readWantsWrite_, false)) {
                watchWrites(!outgoing_.isEmpty());
                emit readable();
            }
            return;
        case State::kFailed:
            watchWrites(false);
            return;
    }
}

// Bytes the TLS layer holds, or a record on the socket (a close_notify, say), make a kept
// connection unusable as well.
bool TlsChannel::idleAndOpen() const {
    return state_ == State::kSecure && ssl_ && SSL_pending(ssl_) == 0 && outgoing_.isEmpty() &&
           pendingResult_ == kNothingYet && TcpChannel::idleAndOpen();
}

void TlsChannel::close() {
    if (ssl_) {
        if (state_ == State::kSecure) {
            // close_notify, once, without waiting: the data already ended.
            ERR_clear_error();
            // The result is ignored, since closing never waits for the peer's reply.
            SSL_shutdown(ssl_);
        }
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
    // Errors left in the queue would otherwise show up in a later takeTlsErrors call.
    ERR_clear_error();
    state_ = State::kPlain;
    outgoing_.clear();
    pendingResult_ = kNothingYet;
    readWantsWrite_ = false;
    TcpChannel::close();
}

}  // namespace vantrel
