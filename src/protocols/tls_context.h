#pragma once

#include <QByteArray>
#include <QString>
#include <deque>
#include <map>
#include <memory>

using SSL_CTX = struct ssl_ctx_st;
using SSL_SESSION = struct ssl_session_st;
using SSL = struct ssl_st;

namespace vantrel {

// What every TLS connection of the program shares: the trust store (OpenSSL's default paths,
// so SSL_CERT_FILE and SSL_CERT_DIR work as for other OpenSSL programs), TLS 1.2 as the
// oldest version, and the sessions servers handed out, so that the connections of a download
// resume one handshake instead of each making its own.
//
// Lives in the event-loop thread, like the connections.
class TlsContext {
public:
    TlsContext();
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    // The program's context.
    static TlsContext& shared();

    // A new connection object for `host` (a name or an address literal) and `port`: the
    // peer's certificate must be valid, issued by a trusted authority and name `host`. It
    // offers the last session of the same host and port.
    SSL* newConnection(const QString& host, quint16 port);
    // Why the context could not be made; empty when it works.
    const QString& problem() const { return problem_; }

private:
    static int onNewSession(SSL* ssl, SSL_SESSION* session);

    SSL_CTX* context_ = nullptr;
    QString problem_;
    // The sessions servers handed out, per "host:port", newest first, kept encoded: each
    // connection gets a copy of its own, so that one connection using a session does not
    // take it from the others. A connection takes the next one in turn, which spreads the
    // connections over the tickets a server issued.
    std::map<QString, std::deque<QByteArray>> sessions_;
};

// OpenSSL's error queue as one line of text (emptied).
QString takeTlsErrors();

}  // namespace vantrel
