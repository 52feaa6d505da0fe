/*
 * Runs the client side of a SOCKS4, SOCKS5 or HTTP CONNECT proxy handshake as a state machine with
 * no I/O of its own. start() returns the first request. Each feed() appends received bytes and
 * calls advance() until no further progress is made, gathering the bytes to send next. The result
 * is reported as a Step: still waiting, established with any bytes past the reply, or failed with
 * a status and text. stage_ records which reply is awaited, and buffer_ holds bytes not yet
 * consumed.
 */
#include "protocols/proxy_handshake.h"

#include <QtEndian>

namespace vantrel {

namespace {

QByteArray portBytes(quint16 port) {
    QByteArray bytes(2, '\0');
    // Network byte order: port 8080 (0x1F90) gives the bytes 1F and 90.
    bytes[0] = static_cast<char>(port >> 8);
    bytes[1] = static_cast<char>(port & 0xFF);
    return bytes;
}

QString hostPort(const QString& host, quint16 port) {
    // An IPv6 literal is bracketed, so "::1" and 8080 give "[::1]:8080" and its colons do not read
    // as the port's.
    const QString shown = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']')
                                                          : host;
    return shown + QLatin1Char(':') + QString::number(port);
}

QByteArray socks5Login(const QString& user, const QString& password) {
    const QByteArray name = user.toUtf8().left(ProxyHandshake::kMaxSocksLogin);
    const QByteArray secret = password.toUtf8().left(ProxyHandshake::kMaxSocksLogin);
    // This is the RFC 1929 sub-negotiation, version 1. The name and password are each cut to
    // kMaxSocksLogin bytes of UTF-8 and each preceded by its length as one byte.
    return QByteArray(1, 1) + char(name.size()) + name + char(secret.size()) + secret;
}

// Indexed by the SOCKS5 reply code, from 0 to 8. Higher codes are reported by number.
constexpr const char* kSocks5Refusals[] = {
    "succeeded",          "general failure",    "not allowed by the rule set",
    "network unreachable", "host unreachable",  "connection refused",
    "TTL expired",         "command not supported", "address type not supported",
};

}  // namespace

ProxyHandshake::ProxyHandshake(Kind kind, Target target, Options options)
    : kind_(kind), target_(std::move(target)), options_(std::move(options)) {}

QByteArray ProxyHandshake::start() {
    buffer_.clear();
    switch (kind_) {
        case Kind::kSocks4: {
            // SOCKS4 carries only an IPv4 address, so any other target fails at once and no
            // request is returned.
            if (target_.address.protocol() != QAbstractSocket::IPv4Protocol) {
                state_ = State::kFailed;
                return {};
            }
            stage_ = Stage::kSocks4Reply;
            // Version 4 and command 1 (CONNECT), then the port and the address, both in big-endian
            // order.
            QByteArray request{"\x04\x01"};
            request += portBytes(target_.port);
            quint32 ip = qToBigEndian(target_.address.toIPv4Address());
            request.append(reinterpret_cast<const char*>(&ip), 4);
            // The user identification the program always sent.
            request += QByteArray("SSL", 4);
            return request;
        }
        case Kind::kSocks5:
            stage_ = Stage::kMethod;
            // A greeting offering one method: 2 (user name and password) when a user is set,
            // otherwise 0 (none).
            return QByteArray{"\x05\x01"} + char(options_.user.isEmpty() ? 0 : 2);
        case Kind::kConnect: {
            stage_ = Stage::kHttpReply;
            const QString where = hostPort(target_.host, target_.port);
            QString request = QStringLiteral("CONNECT ") + where + QStringLiteral(" HTTP/1.0\r\n");
            if (!options_.userAgent.isEmpty())
                request += QStringLiteral("User-Agent: ") + options_.userAgent + QStringLiteral("\r\n");
            request += QStringLiteral("Host: ") + where + QStringLiteral("\r\n");
            if (!options_.user.isEmpty())
                request += QStringLiteral("Proxy-Authorization: Basic ") +
                           QString::fromLatin1(
                               (options_.user + QLatin1Char(':') + options_.password).toUtf8().toBase64()) +
                           QStringLiteral("\r\n");
            request += QStringLiteral(
                "Content-Length: 0\r\nProxy-Connection: Keep-Alive\r\nPragma: no-cache\r\n\r\n");
            return request.toUtf8();
        }
    }
    return {};
}

ProxyHandshake::Step ProxyHandshake::fail(int status, const QString& text) {
    state_ = State::kFailed;
    stage_ = Stage::kDone;
    buffer_.clear();
    Step step;
    step.state = state_;
    step.failStatus = status;
    step.failText = text;
    return step;
}

ProxyHandshake::Step ProxyHandshake::established(qsizetype used) {
    state_ = State::kEstablished;
    stage_ = Stage::kDone;
    Step step;
    step.state = state_;
    // Bytes that arrived after the proxy's reply belong to the tunnel, so they are handed back
    // rather than dropped.
    step.rest = buffer_.mid(used);
    buffer_.clear();
    return step;
}

QByteArray ProxyHandshake::socks5Connect() const {
    // Version 5, command 1 (CONNECT), and a reserved zero byte, which is why the length 3 is given
    // explicitly.
    QByteArray request{"\x05\x01\x00", 3};
    const QHostAddress literal(target_.host);
    if (literal.protocol() == QAbstractSocket::IPv4Protocol) {
        request += char(1);
        const quint32 ip = qToBigEndian(literal.toIPv4Address());
        request.append(reinterpret_cast<const char*>(&ip), 4);
    } else if (literal.protocol() == QAbstractSocket::IPv6Protocol) {
        request += char(4);
        const Q_IPV6ADDR ip = literal.toIPv6Address();
        request.append(reinterpret_cast<const char*>(ip.c), 16);
    } else {
        // The proxy resolves the name: no lookup of our own is needed.
        const QByteArray name = target_.host.toUtf8();
        request += char(3);
        request += char(name.size());
        request += name;
    }
    return request + portBytes(target_.port);
}

ProxyHandshake::Step ProxyHandshake::feed(QByteArrayView bytes) {
    // Once established, failed or stopped, later bytes are ignored and only the current state is
    // returned.
    if (state_ != State::kWaiting || stage_ == Stage::kDone) return Step{state_};
    buffer_.append(bytes.data(), bytes.size());
    // One read may hold several replies; each is taken in turn.
    Step step;
    while (true) {
        const qsizetype before = buffer_.size();
        const Stage stage = stage_;
        Step next = advance();
        step.send += next.send;
        if (next.state != State::kWaiting) {
            next.send = step.send;
            return next;
        }
        // The loop stops when a pass neither changed the stage nor consumed bytes, meaning more
        // input is needed. Bytes to send from every pass are concatenated.
        if (stage_ == stage && buffer_.size() == before) return step;
    }
}

ProxyHandshake::Step ProxyHandshake::advance() {
    const auto byteAt = [this](qsizetype i) { return static_cast<uchar>(buffer_.at(i)); };
    switch (stage_) {
        case Stage::kSocks4Reply:
            // The SOCKS4 reply is 8 bytes: a zero version byte, a status where 90 means granted,
            // then 6 bytes that are ignored.
            if (buffer_.size() < 8) return {};
            if (byteAt(0) != 0)
                return fail(kProxyError, QStringLiteral("The proxy did not answer as SOCKS4."));
            if (byteAt(1) == 90) return established(8);
            // A refusal is left to the time-out, as it always was.
            stage_ = Stage::kDone;
            buffer_.clear();
            return {};
        case Stage::kMethod: {
            if (buffer_.size() < 2) return {};
            if (byteAt(0) != 5)
                return fail(kProxyError, QStringLiteral("The proxy did not answer as SOCKS5."));
            const uchar method = byteAt(1);
            buffer_.remove(0, 2);
            Step step;
            // Method 2 is only followed when a user was offered. Method 0 is accepted even when 2
            // was offered.
            if (method == 2 && !options_.user.isEmpty()) {
                stage_ = Stage::kLogin;
                step.send = socks5Login(options_.user, options_.password);
            } else if (method == 0) {
                stage_ = Stage::kConnectReply;
                step.send = socks5Connect();
            } else {
                return fail(kProxyUnauthorized,
                            QStringLiteral("The proxy accepts none of the offered log-ons."));
            }
            return step;
        }
        case Stage::kLogin: {
            if (buffer_.size() < 2) return {};
            // A login reply is accepted only when it is version 1 with status 0.
            if (byteAt(0) != 1 || byteAt(1) != 0)
                return fail(kProxyUnauthorized, QStringLiteral("The proxy refused the log-on."));
            buffer_.remove(0, 2);
            stage_ = Stage::kConnectReply;
            Step step;
            step.send = socks5Connect();
            return step;
        }
        case Stage::kConnectReply:
            return readSocks5Reply();
        case Stage::kHttpReply:
            return readHttpReply();
        case Stage::kStart:
        case Stage::kDone:
            break;
    }
    return {};
}

ProxyHandshake::Step ProxyHandshake::readSocks5Reply() {
    // The refusal code is checked as soon as two bytes are in, before the rest of the reply
    // arrives.
    if (buffer_.size() < 2) return {};
    const uchar version = static_cast<uchar>(buffer_.at(0));
    const uchar reply = static_cast<uchar>(buffer_.at(1));
    if (version != 5)
        return fail(kProxyError, QStringLiteral("The proxy did not answer as SOCKS5."));
    if (reply != 0) {
        const QString reason = reply < std::size(kSocks5Refusals)
                                   ? QString::fromLatin1(kSocks5Refusals[reply])
                                   : QStringLiteral("code %1").arg(reply);
        return fail(kProxyError, QStringLiteral("The proxy refused the connection: ") + reason +
                                     QLatin1Char('.'));
    }
    // The fifth byte is needed before the length of a name-type address can be read.
    if (buffer_.size() < 5) return {};
    qsizetype addressLength = 0;
    switch (static_cast<uchar>(buffer_.at(3))) {
        case 1:
            addressLength = 4;
            break;
        case 4:
            addressLength = 16;
            break;
        case 3:
            addressLength = 1 + static_cast<uchar>(buffer_.at(4));
            break;
        default:
            return fail(kProxyError, QStringLiteral("The proxy's reply names no address."));
    }
    // Version, reply, reserved and type, then the address and the 2-byte port. IPv4 gives 4 + 4 +
    // 2 = 10. A 9-character name gives 4 + 10 + 2 = 16.
    const qsizetype total = 4 + addressLength + 2;
    if (buffer_.size() < total) return {};
    return established(total);
}

ProxyHandshake::Step ProxyHandshake::readHttpReply() {
    qsizetype end = buffer_.indexOf("\r\n\r\n");
    qsizetype markLength = 4;
    // The earlier of "\r\n\r\n" and a bare "\n\n" ends the header. So "HTTP/1.0 200 OK\n\n" ends
    // at its bare pair with a 2-byte mark.
    if (const qsizetype bare = buffer_.indexOf("\n\n"); bare >= 0 && (end < 0 || bare < end)) {
        end = bare;
        markLength = 2;
    }
    if (end < 0) {
        // Without an end mark, the buffer may grow to kMaxConnectReply bytes before the reply is
        // refused.
        if (buffer_.size() > kMaxConnectReply)
            return fail(kProxyError, QStringLiteral("The proxy's reply is too long."));
        return {};
    }
    const QByteArray header = buffer_.left(end + markLength);
    const QByteArray lower = header.left(16).toLower();
    const bool ok =
        lower.startsWith("http/1.0 200") || (options_.acceptHttp11 && lower.startsWith("http/1.1 200"));
    if (ok) {
        Step step = established(end + markLength);
        step.replyText = header;
        return step;
    }
    // A 407 in either HTTP version is reported as unauthorized, and every other status as a proxy
    // error. Both carry the header text.
    const bool unauthorized = lower.startsWith("http/1.0 407") || lower.startsWith("http/1.1 407");
    Step step = fail(unauthorized ? kProxyUnauthorized : kProxyError,
                     QStringLiteral("The proxy refused the tunnel."));
    step.replyText = header;
    return step;
}

}  // namespace vantrel
