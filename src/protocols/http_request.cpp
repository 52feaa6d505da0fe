#include "protocols/http_request.h"

#include <QRegularExpression>
#include <QStringList>

namespace vantrel {

namespace {

QString basic(const QString& user, const QString& password) {
    return QString::fromLatin1((user + QLatin1Char(':') + password).toUtf8().toBase64());
}

bool usesProxyForm(const HttpRequestSpec& spec) {
    if (spec.proxyType == 1) return true;
    // An FTP proxy that takes the site in the user name, and an RTSP proxy, apply only to
    // their own schemes; for HTTP they count as no proxy.
    const bool webScheme = spec.url.Protocol() == kHTTP || spec.url.Protocol() == kHTTPS ||
                           spec.url.Protocol() == kMMS || spec.url.Protocol() == kMMST;
    return (spec.proxyType == 3 || spec.proxyType == 5) && !webScheme;
}

QString methodLine(const HttpRequestSpec& spec, const QString& target) {
    return (spec.postData.isEmpty() ? QStringLiteral("GET ") : QStringLiteral("POST ")) + target +
           QStringLiteral(" HTTP/") + spec.httpVersion + QStringLiteral("\r\n");
}

QString line(const QString& name, const QString& value) {
    return name + QStringLiteral(": ") + value + QStringLiteral("\r\n");
}

QString ifModifiedSinceLine(const HttpRequestSpec& spec) {
    const int scheme = spec.url.Protocol();
    if (spec.ifModifiedSince.isEmpty() || scheme == kMMS || scheme == kMMST) return {};
    return line(QStringLiteral("If-Modified-Since"), spec.ifModifiedSince.trimmed());
}

QString authorizationLine(const HttpRequestSpec& spec) {
    const QString& user = spec.url.UserName();
    if (user.isEmpty() || !spec.sendCredentials) return {};
    // A user name of the single character 1 stands for an empty one.
    const QString name = user == QString(QChar(1)) ? QString() : user;
    return line(QStringLiteral("Authorization"),
                QStringLiteral("Basic ") + basic(name, spec.url.Password()));
}

QString acceptLine(const HttpRequestSpec& spec) {
    return line(QStringLiteral("Accept"),
                spec.accept.isEmpty() ? QStringLiteral("*/*") : spec.accept);
}

QString refererLine(const HttpRequestSpec& spec) {
    if (spec.referer.trimmed().isEmpty() || spec.url.Protocol() == kMMS) return {};
    return line(QStringLiteral("Referer"), spec.referer);
}

QString rangeLines(const HttpRequestSpec& spec) {
    const bool ranged = spec.resumed || spec.regetPos > 0 || spec.regetTo != 0;
    if (!ranged || spec.url.Protocol() == kMMS) {
        return spec.rangeFromZero && spec.url.Protocol() != kMMS
                   ? QStringLiteral("Range: bytes=0-\r\nRequest-Range: bytes=0-\r\n")
                   : QString();
    }
    QString value;
    if (spec.regetTo >= 0) value = QString::number(spec.curPos) + QLatin1Char('-');
    if (spec.regetTo != 0 && !spec.openEndedRange) value += QString::number(spec.regetTo);
    return line(QStringLiteral("Range"), QStringLiteral("bytes=") + value) +
           line(QStringLiteral("Request-Range"), QStringLiteral("bytes=") + value) +
           (spec.ifRange.isEmpty() ? QString() : line(QStringLiteral("If-Range"), spec.ifRange));
}

QString userAgentLine(const HttpRequestSpec& spec) {
    const int scheme = spec.url.Protocol();
    const QString path = spec.url.Path().toLower();
    if (scheme == kRTSP)
        return QStringLiteral("User-Agent: RealMedia Player Version 6.0.8.1649 (win32)\r\n");
    if (scheme == kHTTP && (path.endsWith(QStringLiteral(".mp3")) ||
                            spec.referer.endsWith(QStringLiteral(".m3u"), Qt::CaseInsensitive)))
        return line(QStringLiteral("User-Agent"), spec.userAgent.isEmpty()
                                                      ? QStringLiteral("NSPlayer/10.0.0.3646")
                                                      : spec.userAgent);
    if (scheme == kMMS || scheme == kMMST)
        return QStringLiteral("User-Agent: NSPlayer/11.0.5721.5145\r\n");
    QString agent = spec.userAgent.isEmpty() ? spec.defaultUserAgent : spec.userAgent;
    if (agent.isEmpty()) return {};
    if (path.endsWith(QStringLiteral(".rm")) && !path.contains(QLatin1Char('?')))
        return QStringLiteral("User-Agent: RMA/1.0 (compatible; RealMedia)\r\n");
    if (agent.endsWith(QChar(1))) agent.chop(1);
    return line(QStringLiteral("User-Agent"), agent);
}

QString hostLine(const HttpRequestSpec& spec) {
    return line(QStringLiteral("Host"), spec.url.HostInURL() + spec.url.PortSuffix());
}

QString bodyLines(const HttpRequestSpec& spec) {
    if (spec.postData.isEmpty()) return {};
    return line(QStringLiteral("Content-Type"),
                QStringLiteral("application/x-www-form-urlencoded")) +
           line(QStringLiteral("Content-Length"), QString::number(spec.postData.toUtf8().size()));
}

QString cookieLine(const HttpRequestSpec& spec) {
    const int scheme = spec.url.Protocol();
    if (spec.cookie.isEmpty() || (scheme != kHTTP && scheme != kHTTPS)) return {};
    return line(QStringLiteral("Cookie"), spec.cookie);
}

QString proxyAuthorizationLine(const HttpRequestSpec& spec) {
    if ((spec.proxyType != 1 && spec.proxyType != 5) || spec.proxyUser.isEmpty()) return {};
    return line(QStringLiteral("Proxy-Authorization"),
                QStringLiteral("Basic ") + basic(spec.proxyUser, spec.proxyPassword));
}

bool isHostLine(const QString& headerLine) {
    return headerLine.section(QLatin1Char(':'), 0, 0)
               .trimmed()
               .compare(QStringLiteral("Host"), Qt::CaseInsensitive) == 0;
}

// The caller's header block, with exactly one Host line: its own when it has one (the
// first), ours otherwise; it always ends with the blank line.
QString rawHeaderBlock(const HttpRequestSpec& spec) {
    QStringList lines = spec.rawRequest.split(QStringLiteral("\r\n"));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    bool hasHost = false;
    lines.removeIf([&hasHost](const QString& headerLine) {
        if (!isHostLine(headerLine)) return false;
        const bool duplicate = hasHost;
        hasHost = true;
        return duplicate;
    });
    QString block = hasHost ? QString() : hostLine(spec);
    for (const QString& headerLine : lines)
        block += headerLine + QStringLiteral("\r\n");
    return block + QStringLiteral("\r\n");
}

}  // namespace

QByteArray BuildHttpRequest(const HttpRequestSpec& spec) {
    QString text;
    if (!spec.rawRequest.isEmpty()) {
        text = methodLine(spec, spec.url.GetURL(true)) + rangeLines(spec) + rawHeaderBlock(spec);
    } else if (usesProxyForm(spec)) {
        text = methodLine(spec, spec.url.GetURL(true)) + ifModifiedSinceLine(spec) +
               authorizationLine(spec) + userAgentLine(spec) + refererLine(spec) +
               rangeLines(spec) + hostLine(spec) + acceptLine(spec) + proxyAuthorizationLine(spec) +
               bodyLines(spec) + cookieLine(spec) +
               QStringLiteral(
                   "Proxy-Connection: Keep-Alive\r\nCache-Control: no-cache\r\n"
                   "Pragma: no-cache\r\n\r\n");
    } else {
        text = methodLine(spec, spec.url.Path()) + ifModifiedSinceLine(spec) +
               authorizationLine(spec) + acceptLine(spec) + refererLine(spec) +
               (spec.acceptGzip ? QStringLiteral("Accept-Encoding: gzip\r\n") : QString()) +
               rangeLines(spec) + userAgentLine(spec) + hostLine(spec) + bodyLines(spec) +
               cookieLine(spec) + QStringLiteral("Pragma: no-cache\r\n\r\n");
    }
    return text.toUtf8() + spec.postData.toUtf8();
}

QString LoggableRequestHeader(const QByteArray& request) {
    static const QRegularExpression secret(
        QStringLiteral("^((?:Authorization|Proxy-Authorization|Cookie)\\s*:).*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    const qsizetype end = request.indexOf("\r\n\r\n");
    QString header = QString::fromUtf8(end < 0 ? request : request.left(end + 2));
    header.replace(QLatin1Char('\r'), QString());
    return header.replace(secret, QStringLiteral("\\1 ***"));
}

}  // namespace vantrel
