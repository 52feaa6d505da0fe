#include "common/safe_file_name.h"

#include <initializer_list>

#include "platform/character_classes.h"

namespace vantrel {

namespace {

// An extension longer than this is no extension but the tail of a long title.
constexpr qsizetype kMaxExtensionBytes = 32;

bool isSeparator(QChar c) {
    return c == u'/' || c == u'\\';
}

bool isBidiControl(char16_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// Characters that must not reach a file name: control characters, bidirectional controls,
// and surrogates (only ever called for one that has no partner).
bool isUnwanted(QChar c) {
    return isControlCharacter(c.unicode()) || isBidiControl(c.unicode()) || c.isSurrogate();
}

// Bytes of UTF-8 for one UTF-16 unit; the two halves of a pair add up to the pair's four.
qsizetype utf8Bytes(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x80 ? 1 : u < 0x800 || c.isSurrogate() ? 2 : 3;
}

qsizetype utf8Bytes(QStringView text) {
    qsizetype bytes = 0;
    for (const QChar c : text)
        bytes += utf8Bytes(c);
    return bytes;
}

// The longest start of `text` that fits into `budget` bytes without splitting a pair.
QStringView utf8Prefix(QStringView text, qsizetype budget) {
    qsizetype used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype units = text[i].isHighSurrogate() ? 2 : 1;
        const qsizetype bytes = units == 2 ? 4 : utf8Bytes(text[i]);
        if (used + bytes > budget) break;
        used += bytes;
        i += units;
    }
    return text.first(i);
}

QStringView trimmedEnd(QStringView text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return text.first(end);
}

QString cutToLength(const QString& name) {
    if (utf8Bytes(name) <= kMaxFileNameBytes) return name;
    const QStringView view(name);
    const qsizetype dot = name.lastIndexOf(u'.');
    QStringView extension = dot > 0 ? view.sliced(dot) : QStringView();
    if (utf8Bytes(extension) > kMaxExtensionBytes) extension = {};
    const QStringView stem = view.first(view.size() - extension.size());
    const QStringView kept = trimmedEnd(utf8Prefix(stem, kMaxFileNameBytes - utf8Bytes(extension)));
    return kept.toString().append(extension);
}

// One component made safe; empty when nothing of it is usable.
QString cleanComponent(QStringView part) {
    qsizetype begin = 0;
    while (begin < part.size() && (part[begin] == u'.' || part[begin].isSpace()))
        ++begin;
    const QStringView core = trimmedEnd(part.sliced(begin));

    QString name;
    name.reserve(core.size());
    for (qsizetype i = 0; i < core.size(); ++i) {
        const QChar c = core[i];
        if (c.isHighSurrogate() && i + 1 < core.size() && core[i + 1].isLowSurrogate()) {
            name += c;
            name += core[++i];
        } else {
            name += isUnwanted(c) ? QChar(u'_') : c;
        }
    }
    return cutToLength(name);
}

// The last component of `source` that still has a name once cleaned.
QString lastUsableComponent(QStringView source) {
    qsizetype end = source.size();
    while (end > 0) {
        qsizetype start = end;
        while (start > 0 && !isSeparator(source[start - 1]))
            --start;
        QString name = cleanComponent(source.sliced(start, end - start));
        if (!name.isEmpty()) return name;
        end = start - 1;
    }
    return {};
}

}  // namespace

QString safeFileName(QStringView proposed, QStringView fallback) {
    for (const QStringView source : {proposed, fallback}) {
        QString name = lastUsableComponent(source);
        if (!name.isEmpty()) return name;
    }
    return {};
}

bool isSafeFileName(QStringView name) {
    return !name.isEmpty() && safeFileName(name) == name;
}

}  // namespace vantrel
