/*
 * Decodes and encodes "%XX" escapes for addresses. escapeAt() recognises an escape in either bytes
 * or characters, through the two unit() overloads. percentDecode() produces raw bytes, and lets a
 * caller keep chosen escapes written as they are. percentDecodeText() decodes runs of escapes
 * together as UTF-8, falling back to Latin-1 byte by byte.
 */
#include "protocols/percent_coding.h"

#include "platform/character_classes.h"

namespace vantrel {

namespace {

char16_t unit(char c) {
    return uchar(c);
}
char16_t unit(QChar c) {
    return c.unicode();
}

// The byte given by the escape at `i` of a text of bytes or of characters, or -1 when no
// escape starts there.
template <typename Text>
int escapeAt(const Text& text, qsizetype i) {
    // The escape needs two more units after the "%", so "%4" at the end gives -1. "%4a" gives 4 *
    // 16 + 10 = 74.
    if (unit(text[i]) != u'%' || i + 2 >= text.size()) return -1;
    const int high = hexDigitValue(unit(text[i + 1]));
    const int low = hexDigitValue(unit(text[i + 2]));
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// Bytes as text: each valid UTF-8 sequence as its character, every other byte as Latin-1.
QString decodeBytes(QByteArrayView bytes) {
    QString text;
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar lead = uchar(bytes[i]);
        // Lead bytes C0, C1 and F5 to FF never start a valid sequence, so they go straight to
        // Latin-1.
        const qsizetype length = lead < 0x80                    ? 1
                                 : lead >= 0xC2 && lead <= 0xDF ? 2
                                 : lead >= 0xE0 && lead <= 0xEF ? 3
                                 : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                : 0;
        if (length > 0 && i + length <= bytes.size() && bytes.sliced(i, length).isValidUtf8()) {
            text += QString::fromUtf8(bytes.sliced(i, length));
            i += length;
        } else {
            // An invalid byte becomes the character of the same value. For example, E4 followed by
            // a space is not UTF-8, so it gives "ä" and then the space.
            text += QChar(lead);
            ++i;
        }
    }
    return text;
}

}  // namespace

QByteArray percentDecode(QStringView text, bool (*keepEscaped)(uchar)) {
    // Characters outside ASCII become their UTF-8 bytes before escapes are looked for.
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int value = escapeAt(bytes, i);
        if (value < 0 || (keepEscaped && keepEscaped(uchar(value)))) {
            // A kept escape copies only its "%". The two hex digits follow on the next passes as
            // ordinary bytes.
            out += bytes[i];
        } else {
            out += char(value);
            i += 2;
        }
    }
    return out;
}

QString percentDecodeText(QStringView text) {
    QString out;
    out.reserve(text.size());
    QByteArray run;
    const auto flushRun = [&] {
        out += decodeBytes(run);
        run.clear();
    };
    // Consecutive escapes are gathered into one run so that a character spread over several
    // escapes decodes whole, as "%C3%A4" gives "ä". The run is flushed before any literal
    // character.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int value = escapeAt(text, i);
        if (value >= 0) {
            run += char(value);
            i += 2;
            continue;
        }
        if (!run.isEmpty()) flushRun();
        out += text[i];
    }
    if (!run.isEmpty()) flushRun();
    return out;
}

QString percentEncode(QByteArrayView bytes, bool (*mustEscape)(uchar)) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(bytes.size());
    for (const char byte : bytes) {
        const uchar b = uchar(byte);
        // Bytes above 127 are escaped whatever mustEscape says. mustEscape is called for every
        // other byte and must not be null.
        if (b > 127 || mustEscape(b)) {
            out += u'%';
            out += QLatin1Char(kHex[b >> 4]);
            out += QLatin1Char(kHex[b & 15]);
        } else {
            out += QLatin1Char(byte);
        }
    }
    return out;
}

QString EncodeAddress(const QString& text) {
    QString encoded = text;
    encoded.replace(u' ', QLatin1StringView("%20"));
    encoded.replace(u'#', QLatin1StringView("%23"));
    return encoded;
}

}  // namespace vantrel
