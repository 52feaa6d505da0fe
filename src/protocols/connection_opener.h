#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

namespace vantrel {

class HostResolver;
class ProxyHandshake;
class TcpChannel;

// Where a connection goes and how: directly or through a proxy, with TLS or without.
struct ConnectionRoute {
    QString host;  // the site
    quint16 port = 0;
    // The proxy type as it applies to the scheme: 0 none, 1 HTTP proxy, 2 SOCKS4, 3 a site
    // proxy that takes the site in the FTP user name, 4 SOCKS5, 6 CONNECT tunnel.
    int proxyType = 0;
    QString proxyHost;
    quint16 proxyPort = 0;
    QString proxyUser;
    QString proxyPassword;
    QString userAgent;          // sent with CONNECT
    bool acceptHttp11 = true;   // CONNECT may be answered with HTTP/1.1
    bool tls = false;           // TLS with `host` once the connection (and tunnel) is up
    int timeOutMs = 0;          // for looking up and connecting; 0 none

    bool viaProxy() const { return proxyType >= 1; }
    bool tunnelled() const { return proxyType == 2 || proxyType == 4 || proxyType == 6; }
};

// Opens one connection for a worker: looks the host (or the proxy) up without blocking, tries
// its addresses in turn, builds the proxy tunnel and the TLS session on it, and hands over a
// channel that carries the protocol's bytes. A second connection to the same server (FTP's
// data connection) goes to the address the first one reached, or through the same proxy.
//
// Reports come through the callbacks; any of them may delete the opener.
class ConnectionOpener : public QObject {
    Q_OBJECT

public:
    // Where the opening is (the worker's Phase).
    enum Phase { kIdle = 0, kResolvingHost = 1, kResolvingTarget = 2, kConnecting = 3, kRefused = 4 };

    enum class Failure {
        kHostNotFound,   // the host (or the proxy) has no address
        kRefused,        // refused after a while
        kRefusedAtOnce,  // refused within a second (reported a second later)
        kTimedOut,       // no address or no connection within the time-out
        kClosed,         // the proxy closed the connection during its handshake
        kProxyRefused,   // the proxy refused the tunnel: `proxyStatus` 407 or 500
        kTls,            // the TLS handshake failed; `certificate` when it was refused
    };
    struct Problem {
        Failure failure;
        QString text;  // what went wrong, for the owner's status line
        int proxyStatus = 0;
        QByteArray proxyReply;  // a CONNECT proxy's reply header
        bool certificate = false;
    };

    std::function<void()> onOpened;
    std::function<void(const Problem&)> onFailed;
    std::function<void(const QString& text, int kind)> onStatus;
    std::function<void(const QString& text, int direction)> onProtocolText;

    explicit ConnectionOpener(HostResolver& resolver, QObject* parent = nullptr);
    ~ConnectionOpener() override;

    void open(const ConnectionRoute& route);
    // Another connection like the last one opened, to `port` of the same server; no TLS.
    void openAlso(quint16 port);
    // Stops at once; nothing is reported.
    void cancel();

    int phase() const { return phase_; }
    // The opened channel (once onOpened came).
    std::unique_ptr<TcpChannel> take();
    // The address the first connection reached (the proxy's, through a proxy).
    const QHostAddress& peer() const { return peer_; }
    bool resumedTlsSession() const { return resumedTlsSession_; }

private:
    void lookUp();
    void onTargetResolved(const QList<QHostAddress>& addresses);
    void onHostResolved(const QList<QHostAddress>& addresses);
    void connectToNext();
    void onConnected();
    void onConnectFailed();
    void startTunnel();
    void readTunnel();
    void afterTunnel();
    void onTimer();
    void report(const Problem& problem);
    void armTimer(int ms);

    HostResolver& resolver_;
    ConnectionRoute route_;
    quint16 targetPort_ = 0;  // the port behind the proxy (the route's, or FTP's data port)
    bool second_ = false;     // opening FTP's data connection
    QList<QHostAddress> addresses_;
    int nextAddress_ = 0;
    QHostAddress peer_;
    QHostAddress targetAddress_;  // the site's IPv4 address, for SOCKS4
    std::unique_ptr<TcpChannel> channel_;
    std::unique_ptr<ProxyHandshake> handshake_;
    QTimer timer_;
    QElapsedTimer connectClock_;
    int phase_ = kIdle;
    bool resumedTlsSession_ = false;
};

}  // namespace vantrel
