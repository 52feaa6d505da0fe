/*
 * Lower-cases and cuts addresses, and tests a site's domain and host-and-path pattern against
 * them; the site table's matching combines these tests.
 */
#include "organise/site_address.h"

#include <QList>

namespace vantrel {

SiteAddress SiteAddress::split(const QString& address) {
    QString text = address;
    // Blanks and "#" are escaped before lower-casing, so "A B#c" becomes "a%20b%23c".
    text.replace(QLatin1Char(' '), QStringLiteral("%20"));
    text.replace(QLatin1Char('#'), QStringLiteral("%23"));
    text = text.toLower();

    SiteAddress parts;
    const qsizetype slashes = text.indexOf(QStringLiteral("//"));
    if (slashes >= 0) {
        parts.scheme = text.left(slashes + 2);
        parts.hostPath = text.mid(slashes + 2);
    } else {
        parts.hostPath = text;
    }
    // The host ends at whichever of "/" or "\" comes first; with neither, it is all of hostPath.
    qsizetype end = parts.hostPath.size();
    for (const QChar separator : {QLatin1Char('/'), QLatin1Char('\\')}) {
        const qsizetype at = parts.hostPath.indexOf(separator);
        if (at >= 0) end = std::min(end, at);
    }
    QString host = parts.hostPath.left(end);
    // The last "@" is taken, so "u@x@host" leaves the host "host".
    const qsizetype at = host.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) host.remove(0, at + 1);
    parts.host = host;
    return parts;
}

namespace SiteMatching {

bool domainServesHost(const QString& domain, const QString& host) {
    if (domain.isEmpty() || host.size() < domain.size() || !host.endsWith(domain)) return false;
    return host.size() == domain.size() || host.at(host.size() - domain.size() - 1) == u'.';
}

bool patternMatches(const QString& pattern, const QString& text) {
    if (pattern == u"*") return true;
    QStringView rest(pattern);
    const bool anchoredStart = rest.startsWith(u'^');
    if (anchoredStart) rest = rest.sliced(1);
    const bool anchoredEnd = rest.endsWith(u'$');
    if (anchoredEnd) rest.chop(1);

    // Pieces are sought left to right, each at or after the end of the one before, and each "*"
    // takes up the gap. For "a*c" on "abc": "a" is found at 0, position becomes 1, and "c" is then
    // found at 2.
    const QList<QStringView> pieces = rest.split(u'*');
    qsizetype position = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QStringView piece = pieces.at(i);
        const bool first = i == 0;
        const bool last = i == pieces.size() - 1;
        if (last && anchoredEnd) {
            // The last piece sits at the very end, after everything matched so far.
            if (text.size() - piece.size() < position || !QStringView(text).endsWith(piece))
                return false;
            // With both anchors and no "*", there is one piece, and the text must equal it
            // exactly.
            if (first && anchoredStart && text.size() != piece.size()) return false;
            return true;
        }
        if (first && anchoredStart) {
            if (!QStringView(text).startsWith(piece)) return false;
            position = piece.size();
            continue;
        }
        // A first piece without "^" may sit anywhere in the text.
        const qsizetype found = QStringView(text).indexOf(piece, position);
        if (found < 0) return false;
        position = found + piece.size();
    }
    return true;
}

}  // namespace SiteMatching

}  // namespace vantrel
