/*
 * Cleans up and takes apart download addresses typed or pasted by the user. Prefix tests work
 * against a fixed list of eight schemes. The functions repair the text (decoding, doubled
 * prefixes, missing schemes), split user and password out of the host part, find a file name
 * inside a query, and tell FTP folders from files. None of them keeps any state.
 */
#include "shell/address_text.h"

#include <array>

#include "capture/file_type_filter.h"
#include "common/safe_file_name.h"
#include "protocols/percent_coding.h"

namespace vantrel {

namespace {

constexpr std::array<QStringView, 8> kKnownPrefixes = {
    u"http://", u"https://", u"ftp://", u"mms://", u"mmst://", u"rtsp://", u"pnm://", u"file://"};

constexpr qsizetype kMaxPasswordLength = 255;

// Where a name inside a query starts: after a control character or one of these.
bool endsQueryName(QChar c) {
    // For example, in "get?file=a.zip" the backward scan stops at "=", which leaves "a.zip".
    return c.unicode() < 0x20 || QStringView(u"\"*/:<=>?|").contains(c);
}

bool isAsciiLetterOrDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

}  // namespace

bool startsWithKnownPrefix(QStringView address) {
    for (const QStringView prefix : kKnownPrefixes)
        if (address.startsWith(prefix, Qt::CaseInsensitive)) return true;
    return false;
}

bool isOnlyKnownPrefix(QStringView address) {
    for (const QStringView prefix : kKnownPrefixes)
        if (address.compare(prefix, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString DecodeAddress(const QString& text) {
    // "%00" is the one escape left written: a NUL would cut the name or the request short.
    const QStringList pieces = text.trimmed().split(QLatin1String("%00"));
    QStringList decoded;
    decoded.reserve(pieces.size());
    // For example, "a%20b%00c" splits into "a%20b" and "c", which decode to "a b" and "c" and are
    // rejoined as "a b%00c".
    for (const QString& piece : pieces)
        decoded << percentDecodeText(piece);
    QString result = decoded.join(QLatin1String("%00"));
    // Line breaks are removed after decoding, so encoded ones are removed too.
    result.remove(u'\r');
    result.remove(u'\n');
    return result;
}

QString RemoveDoubledPrefix(const QString& address) {
    QString result = address;
    for (const QStringView prefix : kKnownPrefixes) {
        const QString twice = prefix.toString() + prefix.toString();
        const qsizetype at = result.indexOf(twice, 0, Qt::CaseInsensitive);
        if (at >= 0) result.remove(at, prefix.size());
    }
    return result;
}

QString CompleteScheme(const QString& address) {
    if (startsWithKnownPrefix(address)) return address;
    if (address.startsWith(QLatin1String("ftp"), Qt::CaseInsensitive))
        return QLatin1String("ftp://") + address;
    if (address.startsWith(QLatin1String("https"), Qt::CaseInsensitive))
        return QLatin1String("https://") + address;
    if (address.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
        return QLatin1String("http://") + address;
    return address;
}

std::optional<AddressCredentials> SplitCredentials(const QString& address) {
    const qsizetype slashes = address.indexOf(QLatin1String("//"));
    if (slashes < 0) return std::nullopt;
    const qsizetype hostStart = slashes + 2;
    // The host part runs from after "//" to the next "/", or to the end of the address.
    qsizetype hostEnd = address.indexOf(u'/', hostStart);
    if (hostEnd < 0) hostEnd = address.size();
    // The last "@" of the host part: a password may hold an "@", the path may hold one too,
    // and neither belongs to the host.
    const qsizetype at = address.lastIndexOf(u'@', hostEnd - 1);
    // This returns nothing when there is no "@" in the host part, because lastIndexOf then finds
    // none or one before it.
    if (at < hostStart) return std::nullopt;

    const QString login = address.sliced(hostStart, at - hostStart);
    AddressCredentials parts;
    parts.address = address.first(hostStart) + address.sliced(at + 1);
    const qsizetype colon = login.indexOf(u':');
    // Only the first colon separates user from password; later colons belong to the password,
    // which is cut to 255 characters.
    parts.user = colon < 0 ? login : login.first(colon);
    if (colon >= 0) parts.password = login.sliced(colon + 1).left(kMaxPasswordLength);
    return parts;
}

QString NameFromQuery(const QString& address, const QString& name, bool acceptFileTypes,
                      const QString& acceptingTypes) {
    // The name is kept unless the accept filter is on and the address has a query; the next line
    // also keeps a name that already passes.
    if (!acceptFileTypes || !address.contains(u'?')) return name;
    if (FileTypeFilter(true, acceptingTypes, {}).passes(name)) return name;

    const QString decoded = percentDecodeText(address);
    for (const QString& type : FileTypeFilter::parseTypes(acceptingTypes)) {
        if (type == QLatin1String("COM")) continue;
        const QString needle = u'.' + type;
        for (qsizetype hit = decoded.indexOf(needle, 0, Qt::CaseInsensitive); hit >= 0;
             hit = decoded.indexOf(needle, hit + 1, Qt::CaseInsensitive)) {
            const qsizetype end = hit + needle.size();
            // A match followed by a letter or digit is part of a longer extension, so ".zip"
            // inside ".zipx" is skipped.
            if (end < decoded.size() && isAsciiLetterOrDigit(decoded[end])) continue;
            qsizetype start = hit;
            // The scan walks back to the start of the name: in "dl?f=docs/report.pdf" it stops at
            // "/", which gives "report.pdf".
            while (start > 0 && !endsQueryName(decoded[start - 1]))
                --start;
            // A name from outside becomes one file name; "&" and the like stay, a path
            // never does.
            const QString found = safeFileName(decoded.sliced(start, end - start));
            if (!found.isEmpty()) return found;
        }
    }
    return name;
}

bool IsFTPFolder(const QString& address) {
    if (!address.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive)) return false;
    const QStringView rest = QStringView(address).sliced(6);
    const qsizetype lastSlash = rest.lastIndexOf(u'/');
    if (lastSlash < 0 || rest.endsWith(u'/')) return true;
    return !rest.sliced(lastSlash + 1).contains(u'.');
}

}  // namespace vantrel
