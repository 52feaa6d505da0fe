#include "protocols/url_rec.h"

#include <QHostAddress>
#include <algorithm>
#include <utility>

#include "platform/character_classes.h"
#include "protocols/percent_coding.h"

namespace vantrel {

namespace {

// A number that is no protocol is printed as HTTP.
const ProtocolScheme& schemeOfProtocol(int protocol) {
    const ProtocolScheme* scheme = schemeOfProtocolNumber(protocol);
    return scheme ? *scheme : *schemeOfProtocolNumber(kHTTP);
}

bool isLocalPath(int protocol) {
    return protocol == kFILE || protocol == kBTTP;
}

bool isAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool hasControl(QStringView text) {
    for (const QChar c : text)
        if (isControlCharacter(c.unicode())) return true;
    return false;
}

bool isControlByte(uchar b) {
    return b < 0x20 || b == 0x7F;
}

bool hasSpace(QStringView text) {
    for (const QChar c : text)
        if (c.isSpace()) return true;
    return false;
}

QStringView trimmed(QStringView text) {
    const auto isTrimmed = [](QChar c) { return c.isSpace() || isControlCharacter(c.unicode()); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text[begin]))
        ++begin;
    while (end > begin && isTrimmed(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// Text from a broken source may hold half of a surrogate pair; it could not be written as
// UTF-8 and would read back differently, so it becomes U+FFFD as it would in UTF-8 input.
QString withPairedSurrogates(QStringView text) {
    QString out = text.toString();
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i].isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate())
            ++i;
        else if (out[i].isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

bool fail(QString* error, const char* reason) {
    if (error) *error = QString::fromLatin1(reason);
    return false;
}

// A port is decimal digits giving 1 to 65535; anything else (also nothing at all) means the
// scheme's own port.
int parsePort(QStringView text, int defaultPort) {
    if (text.isEmpty()) return defaultPort;
    int port = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') return defaultPort;
        port = port * 10 + (c.unicode() - u'0');
        if (port > 65535) return defaultPort;
    }
    return port >= 1 ? port : defaultPort;
}

bool isZoneCharacter(QChar c) {
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == u'_' ||
           c == u'~';
}

// "[address]" or "[address%25zone]" (also "%zone", as people type it), followed by
// nothing or ":" and the port. Returns the address without brackets, the zone after a bare
// "%", and the port text in `portText` (null when there is no ":").
bool parseBracketedHost(QStringView authority, QString& host, QStringView& portText,
                        QString* error) {
    const qsizetype close = authority.indexOf(u']');
    if (close < 0) return fail(error, "The IPv6 address in the address lacks its \"]\".");
    const QStringView rest = authority.sliced(close + 1);
    if (!rest.isEmpty() && rest.front() != u':')
        return fail(error, "Unexpected text after the IPv6 address in the address.");
    if (!rest.isEmpty()) portText = rest.sliced(1);

    QStringView literal = authority.sliced(1, close - 1);
    QStringView zone;
    if (const qsizetype percent = literal.indexOf(u'%'); percent >= 0) {
        zone = literal.sliced(percent + 1);
        literal = literal.first(percent);
        if (zone.startsWith(u"25")) zone = zone.sliced(2);
        if (zone.isEmpty() || !std::all_of(zone.begin(), zone.end(), isZoneCharacter))
            return fail(error, "The IPv6 address in the address has an invalid zone.");
    }
    QHostAddress address;
    if (!address.setAddress(literal.toString()) ||
        address.protocol() != QAbstractSocket::IPv6Protocol)
        return fail(error, "The IPv6 address in the address is not valid.");
    host = literal.toString();
    if (!zone.isEmpty()) host.append(u'%').append(zone);
    return true;
}

// Letters, digits and the marks that stand for themselves in the user information; a ":" in
// the user name would end it, in the password it is plain text.
bool mustEscapeInUserName(uchar b) {
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) return false;
    return !QByteArrayView("-._~!$&'()*+,;=").contains(char(b));
}

bool mustEscapeInPassword(uchar b) {
    return b != ':' && mustEscapeInUserName(b);
}

// Older pages wrote umlauts and "=" this way into links. Replacing "&&auml;uml;" leaves a new
// "&auml;", so the replacement is repeated at the end of the text until none is left there,
// which keeps it to one pass and leaves no entity anywhere.
QString replaceEntities(QStringView path) {
    static constexpr std::pair<QStringView, char16_t> kEntities[] = {
        {u"&auml;", u'a'}, {u"&ouml;", u'o'}, {u"\\u003d", u'='}};
    QString out;
    out.reserve(path.size());
    for (const QChar c : path) {
        out += c;
        for (bool replaced = true; replaced;) {
            replaced = false;
            for (const auto& [entity, letter] : kEntities) {
                if (out.endsWith(entity)) {
                    out.chop(entity.size());
                    out += QChar(letter);
                    replaced = true;
                    break;
                }
            }
        }
    }
    return out;
}

// What storing a path does to its blanks, by scheme.
QString pathAsStored(int protocol, QString path) {
    if (path.isEmpty()) return QStringLiteral("/");
    if (protocol == kHTTP || protocol == kHTTPS || protocol == kMMS)
        path.replace(u' ', QLatin1String("%20"));
    else if (protocol == kMMST)
        path.replace(QLatin1String("%20"), QLatin1String(" "));
    return path;
}

}  // namespace

bool TURLRec::SetURL(const QString& address, QString* error) {
    TURLRec parsed = *this;
    if (!parsed.parse(address, error)) return false;
    *this = std::move(parsed);
    return true;
}

bool TURLRec::parse(QStringView address, QString* error) {
    const QString whole = withPairedSurrogates(trimmed(address));
    const QStringView text = whole;
    if (hasControl(text)) return fail(error, "The address contains a control character.");

    QStringView remainder = text;
    QStringView schemeText;
    if (const qsizetype separator = text.indexOf(u"://"); separator >= 0) {
        // 'URL:http://x' is an HTTP address: only the letters right before "://" count.
        qsizetype start = separator;
        while (start > 0 && isAsciiLetter(text[start - 1]))
            --start;
        schemeText = text.sliced(start, separator - start);
        remainder = text.sliced(separator + 3);
    }
    // Every unknown scheme, and an address without one, is HTTP.
    const ProtocolScheme* named = schemeCalled(schemeText);
    protocol_ = named ? named->protocol : kHTTP;
    host_.clear();

    QString path;
    if (isLocalPath(protocol_)) {
        path = remainder.toString();  // the port stays as it was
    } else {
        // The host part ends at the path, the query or the fragment, so that neither an "@"
        // nor a ":" in a query ('http://host?mail=a@b') is taken for credentials or a port.
        qsizetype end = 0;
        while (end < remainder.size() && remainder[end] != u'/' && remainder[end] != u'?' &&
               remainder[end] != u'#')
            ++end;
        QStringView authority = remainder.first(end);
        path = remainder.sliced(end).toString();
        if (!path.isEmpty() && path.front() != u'/') path.prepend(u'/');

        // The last "@" ends the credentials, so that a password may hold an "@" of its own.
        if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0) {
            const QStringView userInfo = authority.first(at);
            authority = authority.sliced(at + 1);
            const qsizetype colon = userInfo.indexOf(u':');
            QString user = percentDecodeText(colon < 0 ? userInfo : userInfo.first(colon));
            QString password =
                colon < 0 ? QString() : percentDecodeText(userInfo.sliced(colon + 1));
            if (hasControl(user) || hasControl(password))
                return fail(error,
                            "The user name or password in the address contains a control "
                            "character.");
            userName_ = std::move(user);
            password_ = std::move(password);
        }

        QStringView portText;
        if (authority.startsWith(u'[')) {
            if (!parseBracketedHost(authority, host_, portText, error)) return false;
        } else {
            const qsizetype colon = authority.indexOf(u':');
            host_ = (colon < 0 ? authority : authority.first(colon)).toString();
            if (colon >= 0) portText = authority.sliced(colon + 1);
        }
        if (hasSpace(host_)) return fail(error, "The host name in the address contains a blank.");
        port_ = parsePort(portText, schemeOfProtocol(protocol_).defaultPort);
    }

    path = pathAsStored(protocol_, std::move(path));
    if (protocol_ == kFTP) {
        // One level of escapes is decoded. What is left for DecodeFTPArg must give back
        // exactly these bytes, so a "%" of the name itself stays escaped.
        const QByteArray bytes = percentDecode(path);
        if (std::any_of(bytes.begin(), bytes.end(), [](char b) { return isControlByte(uchar(b)); }))
            return fail(error, "The path in the address holds an escaped control character.");
        path = percentEncode(bytes, [](uchar b) { return b == '%'; });
    } else if (protocol_ == kRTSP) {
        path.replace(u' ', QLatin1String("%20"));
    }
    path = replaceEntities(path);
    if (protocol_ != kBTTP) path = percentEncode(path.toUtf8(), [](uchar) { return false; });
    storePath(std::move(path));
    return true;
}

bool TURLRec::SetPath(const QString& path, QString* error) {
    if (hasControl(path)) return fail(error, "The path contains a control character.");
    storePath(pathAsStored(protocol_, path));
    return true;
}

void TURLRec::storePath(QString path) {
    path_ = std::move(path);
    dirURL_ = path_.endsWith(u'/');
    const QStringView body = QStringView(path_).sliced(path_.startsWith(u'/') ? 1 : 0);
    const qsizetype last = std::max(body.lastIndexOf(u'/'), body.lastIndexOf(u'\\'));
    dir_ = last < 0 ? QString() : body.first(last).toString();
    fileName_ = body.sliced(last + 1).toString();
}

QString TURLRec::HostInURL() const {
    if (!host_.contains(u':')) return host_;
    return u'[' + QString(host_).replace(u'%', QLatin1String("%25")) + u']';
}

QString TURLRec::PortSuffix() const {
    if (protocol_ == kMMST || protocol_ == kPNM || isLocalPath(protocol_)) return {};
    if (port_ == schemeOfProtocol(protocol_).defaultPort) return {};
    return u':' + QString::number(port_);
}

QString TURLRec::GetURL(bool forProxy) const {
    const ProtocolScheme& scheme = schemeOfProtocol(protocol_);
    QString url = (forProxy && protocol_ == kMMS ? QStringView(u"http") : scheme.name).toString();
    url += QLatin1String("://");
    if (!isLocalPath(protocol_)) {
        // An FTP server reached through an HTTP proxy gets its login inside the address.
        if (forProxy && protocol_ == kFTP && !userName_.isEmpty())
            url += percentEncode(userName_.toUtf8(), mustEscapeInUserName) + u':' +
                   percentEncode(password_.toUtf8(), mustEscapeInPassword) + u'@';
        url += HostInURL();
        if (port_ != scheme.defaultPort || (forProxy && protocol_ == kRTSP))
            url += u':' + QString::number(port_);
    }

    if (forProxy) {
        // A blank would end the request line early, and a proxy would cut an FTP name at "#"
        // or "?".
        for (const QChar c : path_) {
            if (c == u' ')
                url += u"%20";
            else if (protocol_ == kFTP && c == u'#')
                url += u"%23";
            else if (protocol_ == kFTP && c == u'?')
                url += u"%3F";
            else
                url += c;
        }
        return url;
    }
    // Decoded blanks at the end of an FTP or MMST path would be lost when the text is read
    // back (addresses are trimmed).
    qsizetype end = path_.size();
    while (end > 0 && path_[end - 1] == u' ')
        --end;
    url += QStringView(path_).first(end);
    for (qsizetype i = end; i < path_.size(); ++i)
        url += u"%20";
    return url;
}

QByteArray DecodeFTPArg(QStringView text) {
    if (text.isEmpty()) return {};
    QByteArray argument;
    if (text.startsWith(u' ') || text.startsWith(u"%20")) argument += '/';
    argument += percentDecode(text, isControlByte);
    return argument;
}

}  // namespace vantrel
