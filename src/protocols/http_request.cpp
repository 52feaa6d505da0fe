/*
 * Builds the bytes of an HTTP request from HttpRequestFields and makes request text fit for the
 * log. BuildHttpRequest picks one of three layouts: the caller's raw header block, the
 * full-address form for a proxy, or the path form for a direct connection. It joins the small line
 * builders below, each of which returns one CRLF-terminated header line, or an empty string when
 * its header does not apply, and the body follows the blank line as UTF-8. LoggableRequestHeader
 * cuts a built request at its blank line, masks an address login in the request line and passes
 * the rest to maskSecretFields.
 */
#include "protocols/http_request.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace vantrel {

namespace {

// Basic credentials are "user:password" encoded as UTF-8, then Base64; e.g. user "a" with password
// "b" gives "YTpi".
QString basic(const QString& user, const QString& password) {
    return QString::fromLatin1((user + QLatin1Char(':') + password).toUtf8().toBase64());
}

// True for proxy type 1 whatever the scheme, and for types 3 and 5 only when the scheme is none of
// HTTP, HTTPS, MMS and MMST; any other type gives the direct form.
bool usesProxyForm(const HttpRequestFields& fields) {
    if (fields.proxyType == 1) return true;
    // An FTP proxy that takes the site in the user name, and an RTSP proxy, apply only to
    // their own schemes; for HTTP they count as no proxy.
    const bool webScheme = fields.url.Protocol() == kHTTP || fields.url.Protocol() == kHTTPS ||
                           fields.url.Protocol() == kMMS || fields.url.Protocol() == kMMST;
    return (fields.proxyType == 3 || fields.proxyType == 5) && !webScheme;
}

// Any non-empty postData makes a POST, otherwise GET; callers pass the full address as target for
// a proxy and the path otherwise.
QString methodLine(const HttpRequestFields& fields, const QString& target) {
    return (fields.postData.isEmpty() ? QStringLiteral("GET ") : QStringLiteral("POST ")) + target +
           QStringLiteral(" HTTP/1.1\r\n");
}

QString line(const QString& name, const QString& value) {
    return name + QStringLiteral(": ") + value + QStringLiteral("\r\n");
}

QString ifModifiedSinceLine(const HttpRequestFields& fields) {
    const int scheme = fields.url.Protocol();
    // Left out when no date was given, and always for both MMS schemes.
    if (fields.ifModifiedSince.isEmpty() || scheme == kMMS || scheme == kMMST) return {};
    return line(QStringLiteral("If-Modified-Since"), fields.ifModifiedSince.trimmed());
}

QString authorizationLine(const HttpRequestFields& fields) {
    const QString& user = fields.url.UserName();
    // Needs both a user name in the address and sendCredentials; if either is missing, the line is
    // left out.
    if (user.isEmpty() || !fields.sendCredentials) return {};
    // A user name of the single character 1 stands for an empty one.
    const QString name = user == QString(QChar(1)) ? QString() : user;
    return line(QStringLiteral("Authorization"),
                QStringLiteral("Basic ") + basic(name, fields.url.Password()));
}

QString acceptLine(const HttpRequestFields& fields) {
    return line(QStringLiteral("Accept"),
                fields.accept.isEmpty() ? QStringLiteral("*/*") : fields.accept);
}

QString refererLine(const HttpRequestFields& fields) {
    if (fields.referer.trimmed().isEmpty() || fields.url.Protocol() == kMMS) return {};
    return line(QStringLiteral("Referer"), fields.referer);
}

QString rangeLines(const HttpRequestFields& fields) {
    // A range is asked for when the transfer resumes, starts past zero or has an end. MMS never
    // gets one, and without a range rangeFromZero still asks for everything as "bytes=0-".
    const bool ranged = fields.resumed || fields.regetPos > 0 || fields.regetTo != 0;
    if (!ranged || fields.url.Protocol() == kMMS) {
        return fields.rangeFromZero && fields.url.Protocol() != kMMS
                   ? QStringLiteral("Range: bytes=0-\r\nRequest-Range: bytes=0-\r\n")
                   : QString();
    }
    // Worked values: curPos 1000 with regetTo 1999 gives "bytes=1000-1999", and regetTo 0 gives
    // "bytes=1000-". regetTo -500 skips the start and gives "bytes=-500", the last 500 bytes.
    // openEndedRange drops the end number.
    QString value;
    if (fields.regetTo >= 0) value = QString::number(fields.curPos) + QLatin1Char('-');
    if (fields.regetTo != 0 && !fields.openEndedRange) value += QString::number(fields.regetTo);
    // Range and Request-Range carry the same value; If-Range follows only when a validator was
    // given.
    return line(QStringLiteral("Range"), QStringLiteral("bytes=") + value) +
           line(QStringLiteral("Request-Range"), QStringLiteral("bytes=") + value) +
           (fields.ifRange.isEmpty() ? QString()
                                     : line(QStringLiteral("If-Range"), fields.ifRange));
}

QString userAgentLine(const HttpRequestFields& fields) {
    const int scheme = fields.url.Protocol();
    const QString path = fields.url.Path().toLower();
    // The checks run in order and the first match wins: RTSP, then HTTP addresses with an .mp3
    // path or an .m3u referer, then MMS, each with its own agent text. Only the remaining cases
    // use the caller's or the program's agent.
    if (scheme == kRTSP)
        return QStringLiteral("User-Agent: RealMedia Player Version 6.0.8.1649 (win32)\r\n");
    if (scheme == kHTTP && (path.endsWith(QStringLiteral(".mp3")) ||
                            fields.referer.endsWith(QStringLiteral(".m3u"), Qt::CaseInsensitive)))
        return line(QStringLiteral("User-Agent"), fields.userAgent.isEmpty()
                                                      ? QStringLiteral("NSPlayer/10.0.0.3646")
                                                      : fields.userAgent);
    if (scheme == kMMS || scheme == kMMST)
        return QStringLiteral("User-Agent: NSPlayer/11.0.5721.5145\r\n");
    QString agent = fields.userAgent.isEmpty() ? fields.defaultUserAgent : fields.userAgent;
    // With neither agent set, no User-Agent line is sent at all, even for .rm paths, which are
    // checked only after this.
    if (agent.isEmpty()) return {};
    if (path.endsWith(QStringLiteral(".rm")) && !path.contains(QLatin1Char('?')))
        return QStringLiteral("User-Agent: RMA/1.0 (compatible; RealMedia)\r\n");
    // A trailing character 1 is cut before sending, so "Agent" followed by character 1 goes out as
    // "Agent".
    if (agent.endsWith(QChar(1))) agent.chop(1);
    return line(QStringLiteral("User-Agent"), agent);
}

QString hostLine(const HttpRequestFields& fields) {
    // The host and its port suffix, built the same way in every layout.
    return line(QStringLiteral("Host"), fields.url.HostInURL() + fields.url.PortSuffix());
}

QString bodyLines(const HttpRequestFields& fields) {
    if (fields.postData.isEmpty()) return {};
    // Content-Length counts the UTF-8 bytes of the body, the same encoding BuildHttpRequest
    // appends it in, so the count matches the bytes sent.
    return line(QStringLiteral("Content-Type"),
                QStringLiteral("application/x-www-form-urlencoded")) +
           line(QStringLiteral("Content-Length"), QString::number(fields.postData.toUtf8().size()));
}

QString extraLines(const HttpRequestFields& fields) {
    QString lines;
    for (const QString& header : fields.extraHeaders) {
        // A line break would start a header, or a request, of the caller's making.
        if (std::none_of(header.begin(), header.end(), [](QChar c) { return c < u' '; }))
            lines += header + QStringLiteral("\r\n");
    }
    return lines;
}

QString cookieLine(const HttpRequestFields& fields) {
    const int scheme = fields.url.Protocol();
    // Cookies go only to HTTP and HTTPS addresses.
    if (fields.cookie.isEmpty() || (scheme != kHTTP && scheme != kHTTPS)) return {};
    return line(QStringLiteral("Cookie"), fields.cookie);
}

QString proxyAuthorizationLine(const HttpRequestFields& fields) {
    // Proxy credentials are sent for proxy types 1 and 5, and only when there is a proxy user
    // name; type 3 never carries them.
    if ((fields.proxyType != 1 && fields.proxyType != 5) || fields.proxyUser.isEmpty()) return {};
    return line(QStringLiteral("Proxy-Authorization"),
                QStringLiteral("Basic ") + basic(fields.proxyUser, fields.proxyPassword));
}

bool isHostLine(const QString& headerLine) {
    // Compares the text before the first colon, trimmed and ignoring case, so "host : x" counts as
    // a Host line.
    return headerLine.section(QLatin1Char(':'), 0, 0)
               .trimmed()
               .compare(QStringLiteral("Host"), Qt::CaseInsensitive) == 0;
}

// The caller's header block, with exactly one Host line: its own when it has one (the
// first), ours otherwise; it always ends with the blank line.
QString rawHeaderBlock(const HttpRequestFields& fields) {
    // Trailing empty pieces are dropped so that the block ends with exactly one blank line,
    // however many CRLFs the caller left.
    QStringList lines = fields.rawRequest.split(QStringLiteral("\r\n"));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    bool hasHost = false;
    // Keeps the first Host line and removes every later one; afterwards hasHost says whether any
    // was found.
    lines.removeIf([&hasHost](const QString& headerLine) {
        if (!isHostLine(headerLine)) return false;
        const bool duplicate = hasHost;
        hasHost = true;
        return duplicate;
    });
    QString block = hasHost ? QString() : hostLine(fields);
    for (const QString& headerLine : lines)
        block += headerLine + QStringLiteral("\r\n");
    return block + QStringLiteral("\r\n");
}

}  // namespace

QByteArray BuildHttpRequest(const HttpRequestFields& fields) {
    QString text;
    // A raw request still gets the generated method line and Range lines; only the other header
    // lines are the caller's.
    if (!fields.rawRequest.isEmpty()) {
        text = methodLine(fields, fields.url.GetURL(true)) + rangeLines(fields) +
               rawHeaderBlock(fields);
    } else if (usesProxyForm(fields)) {
        // Proxy form: the full address as target, proxy credentials and keep-alive toward the
        // proxy, and no gzip offer.
        text = methodLine(fields, fields.url.GetURL(true)) + ifModifiedSinceLine(fields) +
               authorizationLine(fields) + userAgentLine(fields) + refererLine(fields) +
               rangeLines(fields) + hostLine(fields) + acceptLine(fields) +
               proxyAuthorizationLine(fields) + bodyLines(fields) + cookieLine(fields) +
               extraLines(fields) +
               QStringLiteral(
                   "Proxy-Connection: Keep-Alive\r\nCache-Control: no-cache\r\n"
                   "Pragma: no-cache\r\n\r\n");
    } else {
        // Direct form: the path as target, an optional gzip offer and no proxy lines.
        text = methodLine(fields, fields.url.Path()) + ifModifiedSinceLine(fields) +
               authorizationLine(fields) + acceptLine(fields) + refererLine(fields) +
               (fields.acceptGzip ? QStringLiteral("Accept-Encoding: gzip\r\n") : QString()) +
               rangeLines(fields) + userAgentLine(fields) + hostLine(fields) + bodyLines(fields) +
               cookieLine(fields) + extraLines(fields) + QStringLiteral("Pragma: no-cache\r\n\r\n");
    }
    // The body comes after the blank line that every layout ends with.
    return text.toUtf8() + fields.postData.toUtf8();
}

QString LoggableRequestHeader(const QByteArray& request) {
    // end + 2 keeps the CRLF of the last header line; without a blank line the whole request is
    // used. CRs are then removed, so lines end in LF.
    const qsizetype end = request.indexOf("\r\n\r\n");
    QString header = QString::fromUtf8(end < 0 ? request : request.left(end + 2));
    header.replace(QLatin1Char('\r'), QString());
    // An FTP address asked of an HTTP proxy carries its login in the request line.
    static const QRegularExpression login(QStringLiteral("^(\\S+ [a-zA-Z]+://[^/@ ]*?:)[^/@ ]*@"));
    header.replace(login, QStringLiteral("\\1***@"));
    return maskSecretFields(std::move(header));
}

QString maskSecretFields(QString text) {
    static const QRegularExpression secret(
        // Lines may end in CR, LF or both, as headers do.
        QStringLiteral(
            "(*ANYCRLF)^((?:Authorization|Proxy-Authorization|Cookie|Set-Cookie)\\s*:).*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    // Keeps the field name and its colon and replaces the whole value up to the line end; e.g.
    // "Cookie: a=b" becomes "Cookie: ***".
    return text.replace(secret, QStringLiteral("\\1 ***"));
}

}  // namespace vantrel
