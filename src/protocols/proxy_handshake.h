#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QString>

namespace vantrel {

// The handshake that turns a connection to a proxy into a tunnel to the real server: SOCKS4,
// SOCKS5 (no login or user name and password; the target as IPv4, IPv6 or name) or an HTTP
// CONNECT. It only builds and reads bytes: the caller sends what it is given and feeds what
// arrives, in pieces of any size. Each reply is read to its own length across reads and
// checked (version, status); what the proxy sent after its reply belongs to the protocol
// behind the tunnel and comes back in `rest`.
class ProxyHandshake {
public:
    enum class Kind { kSocks4, kSocks5, kConnect };
    enum class State { kWaiting, kEstablished, kFailed };

    struct Target {
        QString host;          // a name or an address literal (IPv6 without brackets)
        QHostAddress address;  // SOCKS4 needs an IPv4 address; null elsewhere is fine
        quint16 port = 0;
    };

    struct Options {
        QString user;      // SOCKS5 login, or the CONNECT proxy's Basic login
        QString password;
        QString userAgent;  // the agent text of the requests, for CONNECT; empty: none
        // An HTTP/1.1 answer to CONNECT counts (FTP tunnels want HTTP/1.0 only).
        bool acceptHttp11 = true;
    };

    // After a failure: the status that the worker makes up for its owner.
    static constexpr int kProxyUnauthorized = 407;
    static constexpr int kProxyError = 500;
    // A CONNECT reply longer than this is refused.
    static constexpr qsizetype kMaxConnectReply = 16 * 1024;
    // SOCKS5 logins are cut to this many bytes.
    static constexpr qsizetype kMaxSocksLogin = 47;

    ProxyHandshake(Kind kind, Target target, Options options);

    // The first bytes to send once the connection to the proxy is up.
    QByteArray start();

    struct Step {
        State state = State::kWaiting;
        QByteArray send;  // bytes to send now
        QByteArray rest;  // kEstablished: bytes after the proxy's reply
        int failStatus = 0;     // kFailed: 407 or 500
        QString failText;       // kFailed: what went wrong, for the log
        QByteArray replyText;   // CONNECT: the proxy's reply header, for the log
    };
    // Takes bytes that arrived from the proxy.
    Step feed(QByteArrayView bytes);

    State state() const { return state_; }

private:
    enum class Stage { kStart, kSocks4Reply, kMethod, kLogin, kConnectReply, kHttpReply, kDone };

    // Takes the next reply from the buffer when it is whole.
    Step advance();
    Step fail(int status, const QString& text);
    Step established(qsizetype used);
    QByteArray socks5Connect() const;
    Step readSocks5Reply();
    Step readHttpReply();

    Kind kind_;
    Target target_;
    Options options_;
    Stage stage_ = Stage::kStart;
    State state_ = State::kWaiting;
    QByteArray buffer_;
};

}  // namespace vantrel
