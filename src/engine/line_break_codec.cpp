/*
 * Turns line breaks into control characters so that a text, or a list of lines, fits in one value,
 * and reads them back. Only decodeLineList also reads the older forms, through unescape;
 * unescapeLineBreaks reverses escapeLineBreaks alone.
 */
#include "engine/line_break_codec.h"

namespace vantrel {

namespace {

constexpr QChar kEscapedLF(1);
constexpr QChar kEscapedCR(2);
constexpr QChar kOlderEscape(15);

QString unescape(QStringView value) {
    QString text;
    text.reserve(value.size());
    // A value holding either current escape is taken as current, so any older-looking form in it
    // is copied as plain text.
    const bool current = value.contains(kEscapedLF) || value.contains(kEscapedCR);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == kEscapedLF) {
            text += u'\n';
        } else if (c == kEscapedCR) {
            text += u'\r';
        } else if (!current && c == kOlderEscape && i + 1 < value.size() &&
                   (value[i + 1] == u'!' || value[i + 1] == u'"')) {
            text += value[++i] == u'!' ? u'\n' : u'\r';
        } else if (!current && value.mid(i).startsWith(u"[1]")) {
            text += u"\r\n";
            i += 2;
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace

QString escapeLineBreaks(QString text) {
    return text.replace(u'\n', kEscapedLF).replace(u'\r', kEscapedCR);
}

QString unescapeLineBreaks(QString value) {
    return value.replace(kEscapedLF, u'\n').replace(kEscapedCR, u'\r');
}

QString encodeLineList(const QStringList& lines) {
    return escapeLineBreaks(lines.join(u"\r\n"));
}

QStringList decodeLineList(QStringView value) {
    const QString text = unescape(value);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') continue;
        lines << text.mid(start, i - start);
        // CR LF is one break: i moves past the LF, so no empty line comes between them.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    // Text after the last break is the final line; a trailing break leaves start at the end and
    // adds nothing.
    if (start < text.size()) lines << text.mid(start);
    return lines;
}

}  // namespace vantrel
