#include "archive/archive_name.h"

#include <zlib.h>

#include <QStringDecoder>
#include <algorithm>
#include <optional>

#include "archive/le_bytes.h"

namespace vantrel::ArchiveName {

namespace {

constexpr quint16 kUnicodePathField = 0x7075;

// The Info-ZIP Unicode path field's name, when it belongs to `name`.
std::optional<QString> unicodePath(QByteArrayView name, QByteArrayView extra) {
    for (qint64 at = 0; le::has(extra, at, 4);) {
        const quint16 id = le::u16(extra, at);
        const quint16 size = le::u16(extra, at + 2);
        if (!le::has(extra, at + 4, size)) break;
        if (id == kUnicodePathField && size >= 5 && extra[at + 4] == 1) {
            const quint32 crc = le::u32(extra, at + 5);
            const uLong nameCrc = ::crc32(0, reinterpret_cast<const Bytef*>(name.data()),
                                          static_cast<uInt>(name.size()));
            if (crc == nameCrc) return QString::fromUtf8(extra.sliced(at + 9, size - 5));
        }
        at += 4 + size;
    }
    return std::nullopt;
}

// RAR's encoding of a UTF-16 name beside its OEM form: a high byte shared by many characters,
// then groups of four two-bit codes, each naming how the next character is stored. Input that
// ends inside a character ends the name (writers pad the field); a run that reaches past the
// OEM name it copies from makes the encoding invalid.
std::optional<QString> decodeRarUnicode(QByteArrayView oem, QByteArrayView encoded) {
    // A name never grows past the field that holds it; this bounds the run codes.
    const qsizetype limit = oem.size() + encoded.size();
    QString name;
    qsizetype at = 0;
    auto next = [&](quint8* out) {
        if (at >= encoded.size()) return false;
        *out = static_cast<quint8>(encoded[at++]);
        return true;
    };
    quint8 high = 0;
    if (!next(&high)) return std::nullopt;
    quint8 flags = 0;
    int flagBits = 0;
    while (at < encoded.size() && name.size() < limit) {
        if (flagBits == 0) {
            if (!next(&flags)) break;
            flagBits = 8;
        }
        quint8 a = 0;
        quint8 b = 0;
        switch (flags >> 6) {
            case 0:
                if (!next(&a)) return name;
                name.append(QChar(a));
                break;
            case 1:
                if (!next(&a)) return name;
                name.append(QChar(static_cast<char16_t>(a | high << 8)));
                break;
            case 2:
                if (!next(&a) || !next(&b)) return name;
                name.append(QChar(static_cast<char16_t>(a | b << 8)));
                break;
            default: {
                quint8 run = 0;
                if (!next(&run)) return name;
                quint8 correction = 0;
                const bool corrected = run & 0x80;
                if (corrected && !next(&correction)) return name;
                for (int n = (run & 0x7F) + 2; n > 0 && name.size() < limit; --n) {
                    if (name.size() >= oem.size()) return std::nullopt;
                    const quint8 c = static_cast<quint8>(oem[name.size()]);
                    name.append(corrected ? QChar(static_cast<char16_t>(((c + correction) & 0xFF) |
                                                                        high << 8))
                                          : QChar(c));
                }
            }
        }
        flags = static_cast<quint8>(flags << 2);
        flagBits -= 2;
    }
    return name;
}

}  // namespace

QString fromOem(QByteArrayView name) {
    // Most names are plain ASCII, which the code page leaves as it is: a listing of 100,000
    // entries should not open the converter 100,000 times.
    if (std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; }))
        return QString::fromLatin1(name);
    thread_local QStringDecoder decoder("IBM437");
    if (!decoder.isValid()) return QString::fromLatin1(name);
    decoder.resetState();
    return decoder(name);
}

QString fromZip(QByteArrayView name, QByteArrayView extra, bool utf8Flag) {
    if (utf8Flag) return QString::fromUtf8(name);
    if (auto unicode = unicodePath(name, extra)) return *unicode;
    return fromOem(name);
}

QString fromRar(QByteArrayView field, bool unicodeFlag) {
    const qsizetype zero = field.indexOf('\0');
    if (!unicodeFlag) return fromOem(zero < 0 ? field : field.first(zero));
    if (zero < 0) return QString::fromUtf8(field);
    const QByteArrayView oem = field.first(zero);
    if (auto name = decodeRarUnicode(oem, field.sliced(zero + 1))) return *name;
    return fromOem(oem);
}

}  // namespace vantrel::ArchiveName
