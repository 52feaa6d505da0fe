/*
 * Drives one connection through a chain of asynchronous steps: lookup, connect, an optional proxy
 * handshake and optional TLS. phase_ tells which step is pending, and one single-shot timer guards
 * each wait. A SOCKS4 route first resolves the site to an IPv4 address and then resolves the
 * proxy; other routes resolve the proxy or the site directly. Each resolved address is tried in
 * turn until one connects. Every failure goes through report(), which cancels all pending work
 * before calling onFailed, so the owner may delete the opener from that callback; after any other
 * callback, a QPointer check comes before any member is touched.
 */
#include "protocols/connection_opener.h"

#include <QPointer>

#include "protocols/host_resolver.h"
#include "protocols/proxy_handshake.h"
#include "protocols/tcp_channel.h"
#include "protocols/tls_channel.h"
#include "protocols/tls_context.h"

namespace vantrel {

namespace {

// Request ids that keep the SOCKS4 site lookup and the host lookup apart in the resolver; cancel()
// withdraws both.
constexpr int kResolveSlot = 1;
constexpr int kResolveTargetSlot = 2;
// A refusal that comes this fast is reported only a second later, so that an owner that
// retries at once does not spin.
constexpr qint64 kInstantRefusalMs = 1040;
// When every address has failed within kInstantRefusalMs of the first attempt, the report waits
// this long: a refusal after 200 ms is reported as kRefusedAtOnce about 1200 ms after connecting
// began.
constexpr int kRefusalReportDelayMs = 1000;
// A tunnel's reply is read in small pieces: what follows it belongs to the protocol.
constexpr qint64 kHandshakeReadBytes = 4096;
// The kinds passed to onStatus and onProtocolText: kInfo for status lines, kReceived for text the
// proxy sent.
constexpr int kInfo = 0;
constexpr int kReceived = 2;

}  // namespace

ConnectionOpener::ConnectionOpener(HostResolver& resolver, QObject* parent)
    : QObject(parent), resolver_(resolver) {
    // One timer serves every wait: the time-outs for lookup, connecting, the handshake and TLS,
    // and also the delayed refusal report. onTimer tells them apart only by whether phase_ is
    // kRefused.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ConnectionOpener::onTimer);
}

ConnectionOpener::~ConnectionOpener() {
    // Withdraws pending resolver requests, whose callbacks capture this.
    cancel();
}

// Leaves route_ and peer_ in place for openAlso; only the work in flight is dropped.
void ConnectionOpener::cancel() {
    resolver_.Cancel(this, kResolveSlot);
    resolver_.Cancel(this, kResolveTargetSlot);
    timer_.stop();
    handshake_.reset();
    channel_.reset();
    phase_ = kIdle;
}

std::unique_ptr<TcpChannel> ConnectionOpener::take() {
    // Detaches every connection from the channel to this opener, the TLS lambdas included, so
    // later channel events no longer reach it; channel_ is empty afterwards.
    if (channel_) channel_->disconnect(this);
    return std::move(channel_);
}

void ConnectionOpener::armTimer(int ms) {
    // A time-out of 0 or less means no limit, so the timer is stopped rather than started.
    if (ms > 0)
        timer_.start(ms);
    else
        timer_.stop();
}

void ConnectionOpener::report(const Problem& problem) {
    // Cancelling first leaves the opener idle before onFailed runs. The callback may delete it,
    // and nothing follows the call.
    cancel();
    if (onFailed) onFailed(problem);
}

void ConnectionOpener::open(const ConnectionRoute& route) {
    cancel();
    route_ = route;
    targetPort_ = route.port;
    // A fresh open is a first connection again, so status lines, the refusal delay and TLS all
    // apply.
    second_ = false;
    resumedTlsSession_ = false;
    lookUp();
}

void ConnectionOpener::openAlso(quint16 port) {
    cancel();
    // Skips the lookup. With second_ set, connectToNext sends no status line, leaves connectClock_
    // as it was and never uses TLS, and a fast refusal is reported at once.
    second_ = true;
    targetPort_ = port;
    // The same server as the first connection (the address it reached, not one the server
    // names), or the same proxy.
    addresses_ = {peer_};
    nextAddress_ = 0;
    connectToNext();
}

void ConnectionOpener::lookUp() {
    // onStatus may delete the opener, so self is checked after each call before any member is
    // used.
    const QPointer<ConnectionOpener> self(this);
    // SOCKS4 names the target by its IPv4 address: it is looked up first.
    if (route_.proxyType == 2 && targetAddress_.isNull()) {
        // A cached answer is handled synchronously, with no status line and no timer. Once
        // onTargetResolved has set targetAddress_, the second pass through lookUp skips this
        // branch and resolves the proxy.
        if (const auto known = resolver_.Lookup(route_.host)) {
            onTargetResolved(*known);
            return;
        }
        phase_ = kResolvingTarget;
        if (onStatus) onStatus(QStringLiteral("Looking up host ") + route_.host + QStringLiteral("..."), kInfo);
        if (!self) return;
        // If the timer fires before the answer arrives, onTimer reports kTimedOut, and the cancel
        // in report() withdraws the request.
        armTimer(route_.timeOutMs);
        resolver_.Request(this, kResolveTargetSlot, route_.host,
                          [this](const QList<QHostAddress>& addresses) { onTargetResolved(addresses); });
        return;
    }
    // Every proxy type connects to the proxy, including the HTTP and site proxies that build no
    // tunnel, so the proxy's name is the one that gets resolved.
    const QString name = route_.viaProxy() ? route_.proxyHost : route_.host;
    if (const auto known = resolver_.Lookup(name)) {
        onHostResolved(*known);
        return;
    }
    phase_ = kResolvingHost;
    if (onStatus) onStatus(QStringLiteral("Looking up host ") + name + QStringLiteral("..."), kInfo);
    if (!self) return;
    armTimer(route_.timeOutMs);
    resolver_.Request(this, kResolveSlot, name,
                      [this](const QList<QHostAddress>& addresses) { onHostResolved(addresses); });
}

void ConnectionOpener::onTargetResolved(const QList<QHostAddress>& addresses) {
    timer_.stop();
    phase_ = kIdle;
    // Only the first IPv4 address counts; a site with only IPv6 addresses, or with none, is
    // reported as not found.
    for (const QHostAddress& address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            targetAddress_ = address;
            lookUp();
            return;
        }
    }
    report({Failure::kHostNotFound, QStringLiteral("Host ") + route_.host + QStringLiteral(" not found.")});
}

void ConnectionOpener::onHostResolved(const QList<QHostAddress>& addresses) {
    timer_.stop();
    phase_ = kIdle;
    // An empty answer names the proxy when one is in use, because that is the name that was looked
    // up.
    if (addresses.isEmpty()) {
        const QString name = route_.viaProxy() ? route_.proxyHost : route_.host;
        report({Failure::kHostNotFound, QStringLiteral("Host ") + name + QStringLiteral(" not found.")});
        return;
    }
    addresses_ = addresses;
    nextAddress_ = 0;
    connectToNext();
}

void ConnectionOpener::connectToNext() {
    phase_ = kConnecting;
    // Only the first address of a first connection announces itself and starts connectClock_, so
    // the clock spans every address tried.
    if (nextAddress_ == 0 && !second_) {
        const QPointer<ConnectionOpener> self(this);
        if (onStatus)
            onStatus(route_.viaProxy() ? QStringLiteral("Connecting to Proxy server (%1:%2)...")
                                             .arg(route_.proxyHost)
                                             .arg(route_.proxyPort)
                                       : QStringLiteral("Connecting to host ") + route_.host +
                                             QStringLiteral("..."),
                     kInfo);
        if (!self) return;
        connectClock_.start();
    }
    // This must match the test in afterTunnel, which casts channel_ to TlsChannel under the same
    // condition.
    const bool tls = route_.tls && !second_;
    // The assignment destroys the channel left from any previous attempt.
    channel_ = tls ? std::make_unique<TlsChannel>() : std::make_unique<TcpChannel>();
    connect(channel_.get(), &TcpChannel::connected, this, &ConnectionOpener::onConnected);
    connect(channel_.get(), &TcpChannel::connectFailed, this, &ConnectionOpener::onConnectFailed);
    connect(channel_.get(), &TcpChannel::readable, this, &ConnectionOpener::readTunnel);
    // A failed write during the proxy handshake is taken to mean the proxy hung up.
    connect(channel_.get(), &TcpChannel::writeFailed, this,
            [this] { report({Failure::kClosed, QStringLiteral("The proxy closed the connection.")}); });
    // Each address gets the full time-out. When the timer fires, onTimer reports the time-out and
    // the remaining addresses are not tried.
    armTimer(route_.timeOutMs);
    // Through a proxy the connection goes to the proxy's port, and the target port travels in the
    // handshake.
    const quint16 port = route_.viaProxy() ? route_.proxyPort : targetPort_;
    if (!channel_->connectTo(addresses_.at(nextAddress_), port)) {
        // Failed at once (no route, no such family): as a refusal, after the event loop.
        QMetaObject::invokeMethod(this, &ConnectionOpener::onConnectFailed, Qt::QueuedConnection);
    }
}

void ConnectionOpener::onConnectFailed() {
    // A failure that arrives outside a connect attempt is ignored, such as one queued before
    // cancel() ran.
    if (phase_ != kConnecting) return;
    timer_.stop();
    if (++nextAddress_ < addresses_.size()) {
        connectToNext();
        return;
    }
    channel_.reset();
    // Example: two addresses both refused within 300 ms give phase kRefused, and onTimer reports
    // kRefusedAtOnce a second later; a refusal after 2 s is reported as kRefused at once. A second
    // connection never waits.
    if (connectClock_.elapsed() < kInstantRefusalMs && !second_) {
        phase_ = kRefused;
        armTimer(kRefusalReportDelayMs);
        return;
    }
    report({Failure::kRefused, QStringLiteral("Connection to host ") + route_.host + QStringLiteral(" failed.")});
}

void ConnectionOpener::onConnected() {
    phase_ = kIdle;
    timer_.stop();
    // Only the first connection sets peer_, so openAlso keeps aiming at the same server or proxy.
    if (!second_) peer_ = channel_->peerAddress();
    // SOCKS4, SOCKS5 and CONNECT need a handshake first; with the HTTP and site proxies, the
    // protocol talks to the proxy directly.
    if (route_.tunnelled()) {
        startTunnel();
        return;
    }
    afterTunnel();
}

// The connection to the proxy is up: the handshake builds the tunnel to the site (or, for
// FTP's data connection, to the port the server opened).
void ConnectionOpener::startTunnel() {
    const int type = route_.proxyType;
    // By tunnelled(), the only other type that reaches here is 6, which uses CONNECT.
    const auto kind = type == 2   ? ProxyHandshake::Kind::kSocks4
                      : type == 4 ? ProxyHandshake::Kind::kSocks5
                                  : ProxyHandshake::Kind::kConnect;
    handshake_ = std::make_unique<ProxyHandshake>(
        kind, ProxyHandshake::Target{route_.host, targetAddress_, targetPort_},
        ProxyHandshake::Options{route_.proxyUser, route_.proxyPassword, route_.userAgent,
                                route_.acceptHttp11});
    const QByteArray first = handshake_->start();
    // A failure before anything is sent is reported with the SOCKS4 text and
    // ProxyHandshake::kProxyError as the status.
    if (handshake_->state() == ProxyHandshake::State::kFailed) {
        report({Failure::kProxyRefused,
                QStringLiteral("SOCKS4 needs the IPv4 address of ") + route_.host + QLatin1Char('.'),
                ProxyHandshake::kProxyError});
        return;
    }
    const QPointer<ConnectionOpener> self(this);
    if (onStatus && !second_) onStatus(QStringLiteral("Proxy server connected. Waiting for reply."), kInfo);
    if (!self) return;
    channel_->write(first);
    // Reading starts only after the first handshake bytes are written; replies then arrive through
    // readable into readTunnel.
    channel_->setReading(true);
    armTimer(route_.timeOutMs);
}

void ConnectionOpener::readTunnel() {
    if (!handshake_ || !channel_) return;
    char buffer[kHandshakeReadBytes];
    const qint64 n = channel_->read(buffer, kHandshakeReadBytes);
    // Nothing has arrived yet, so the next readable signal is awaited.
    if (n == TcpChannel::kNothingYet) return;
    if (n == TcpChannel::kClosed || n == TcpChannel::kFailed) {
        report({Failure::kClosed, QStringLiteral("The proxy closed the connection.")});
        return;
    }
    // Any reply bytes restart the time-out, so it measures silence rather than the whole
    // handshake.
    armTimer(route_.timeOutMs);
    const ProxyHandshake::Step step = handshake_->feed(QByteArrayView(buffer, n));
    if (!step.send.isEmpty()) channel_->write(step.send);
    if (step.state == ProxyHandshake::State::kFailed) {
        report({Failure::kProxyRefused, step.failText, step.failStatus, step.replyText});
        return;
    }
    // The handshake is still under way, so more of the reply is awaited.
    if (step.state != ProxyHandshake::State::kEstablished) return;
    handshake_.reset();
    if (!step.replyText.isEmpty() && onProtocolText) {
        // onProtocolText may delete or cancel the opener, and either one ends the work here.
        const QPointer<ConnectionOpener> self(this);
        onProtocolText(QString::fromLatin1(step.replyText), kReceived);
        if (!self || !channel_) return;
    }
    // What came after the reply is the first data of the protocol inside.
    channel_->unread(step.rest);
    afterTunnel();
}

void ConnectionOpener::afterTunnel() {
    timer_.stop();
    // From here on, readable belongs to the protocol or to TLS, not to the handshake.
    disconnect(channel_.get(), &TcpChannel::readable, this, &ConnectionOpener::readTunnel);
    if (!(route_.tls && !second_)) {
        if (onOpened) onOpened();
        return;
    }
    // The cast holds because connectToNext created a TlsChannel under this same condition.
    auto* secure = static_cast<TlsChannel*>(channel_.get());
    connect(secure, &TlsChannel::secured, this, [this, secure] {
        // This is recorded before onOpened, so the owner can read resumedTlsSession() inside the
        // callback.
        resumedTlsSession_ = secure->resumedSession();
        if (onOpened) onOpened();
    });
    connect(secure, &TlsChannel::tlsFailed, this, [this](const QString& reason, bool certificate) {
        Problem problem{Failure::kTls,
                        QStringLiteral("Secure connection to %1 failed: %2.").arg(route_.host, reason)};
        problem.certificate = certificate;
        report(problem);
    });
    channel_->setReading(true);
    armTimer(route_.timeOutMs);
    // TLS is negotiated with the site's own name and port, even through a tunnel, never with the
    // proxy's.
    secure->startTls(TlsContext::shared(), route_.host, route_.port);
}

void ConnectionOpener::onTimer() {
    // kRefused means the delayed refusal report is due; in any other phase, the wait has run out.
    if (phase_ == kRefused) {
        report({Failure::kRefusedAtOnce,
                QStringLiteral("Connection to host ") + route_.host + QStringLiteral(" failed  .")});
        return;
    }
    report({Failure::kTimedOut, QStringLiteral("Connection Timed out.")});
}

}  // namespace vantrel
