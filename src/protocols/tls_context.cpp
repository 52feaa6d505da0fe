#include "protocols/tls_context.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <QHostAddress>

namespace vantrel {

namespace {

// Where a connection's session goes in the cache ("host:port").
void freeSessionKey(void*, void* key, CRYPTO_EX_DATA*, int, long, void*) {
    delete static_cast<QString*>(key);
}

int sessionKeyIndex() {
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, &freeSessionKey);
    return index;
}

int contextIndex() {
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// Sessions of more hosts than this are not kept: a long run visits many servers.
constexpr size_t kMaxCachedHosts = 256;
// Sessions kept per host: a server issues a few per handshake.
constexpr size_t kMaxSessionsPerHost = 16;

}  // namespace

TlsContext::TlsContext() {
    context_ = SSL_CTX_new(TLS_client_method());
    if (!context_) {
        problem_ = takeTlsErrors();
        return;
    }
    SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
    SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_set_default_verify_paths(context_) != 1) problem_ = takeTlsErrors();
    SSL_CTX_set_mode(context_, SSL_MODE_ENABLE_PARTIAL_WRITE |
                                   SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER |
                                   SSL_MODE_RELEASE_BUFFERS);
    // Sessions are kept here, per host and port, not in OpenSSL's own cache keyed by id.
    SSL_CTX_set_session_cache_mode(context_,
                                   SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(context_, &TlsContext::onNewSession);
}

TlsContext::~TlsContext() {
    if (context_) SSL_CTX_free(context_);
}

TlsContext& TlsContext::shared() {
    static TlsContext context;
    return context;
}

SSL* TlsContext::newConnection(const QString& host, quint16 port) {
    if (!context_) return nullptr;
    SSL* ssl = SSL_new(context_);
    if (!ssl) return nullptr;
    const QByteArray name = host.toUtf8();
    const QHostAddress literal(host);
    if (!literal.isNull()) {
        // An address is checked against the certificate's IP entries, and sends no name.
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), name.constData());
    } else {
        // SSL_set_tlsext_host_name, without its macro's cast.
        SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                 const_cast<char*>(name.constData()));
        SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        SSL_set1_host(ssl, name.constData());
    }
    const QString key = host.toLower() + QLatin1Char(':') + QString::number(port);
    SSL_set_ex_data(ssl, contextIndex(), this);
    SSL_set_ex_data(ssl, sessionKeyIndex(), new QString(key));
    if (const auto found = sessions_.find(key); found != sessions_.end() && !found->second.empty()) {
        std::deque<QByteArray>& kept = found->second;
        const QByteArray encoded = kept.front();
        kept.pop_front();
        kept.push_back(encoded);
        const auto* bytes = reinterpret_cast<const unsigned char*>(encoded.constData());
        if (SSL_SESSION* session = d2i_SSL_SESSION(nullptr, &bytes, encoded.size())) {
            SSL_set_session(ssl, session);
            SSL_SESSION_free(session);
        }
    }
    return ssl;
}

// Called by OpenSSL when a server hands out a session (after the handshake in TLS 1.3).
int TlsContext::onNewSession(SSL* ssl, SSL_SESSION* session) {
    auto* self = static_cast<TlsContext*>(SSL_get_ex_data(ssl, contextIndex()));
    const auto* key = static_cast<const QString*>(SSL_get_ex_data(ssl, sessionKeyIndex()));
    const int length = i2d_SSL_SESSION(session, nullptr);
    if (!self || !key || length <= 0) return 0;
    QByteArray encoded(length, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(encoded.data());
    i2d_SSL_SESSION(session, &out);
    auto found = self->sessions_.find(*key);
    if (found == self->sessions_.end()) {
        if (self->sessions_.size() >= kMaxCachedHosts) self->sessions_.erase(self->sessions_.begin());
        found = self->sessions_.emplace(*key, std::deque<QByteArray>()).first;
    }
    found->second.push_front(std::move(encoded));
    if (found->second.size() > kMaxSessionsPerHost) found->second.pop_back();
    return 0;  // the session stays OpenSSL's: a copy is kept
}

QString takeTlsErrors() {
    QString text;
    while (const unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        if (!text.isEmpty()) text += QStringLiteral("; ");
        text += QString::fromLatin1(buffer);
    }
    return text;
}

}  // namespace vantrel
