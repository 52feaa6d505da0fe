/*
 * Reads and writes the few ASF structures a recorder needs. GUIDs are turned from their text form
 * into stored byte order, and le and put read and write little-endian integers of 1 to 8 bytes.
 * readHeader walks the Header Object's sub-objects to the File Properties, and sendTime steps over
 * a data packet's variable-width fields to reach its send time. simpleIndex builds a whole Simple
 * Index object from a list of packet numbers.
 */
#include "protocols/streaming/asf_header.h"

#include <QList>
#include <QUuid>

namespace vantrel::Asf {

namespace {

// Object GUIDs as stored: the first three fields little-endian.
QByteArray guidBytes(const char* text) {
    return QUuid(text).toRfc4122();
}
// Turns RFC 4122 byte order, where every field is big-endian, into ASF's stored order by reversing
// the leading 4-, 2- and 2-byte fields; the last 8 bytes stay as they are.
QByteArray stored(const QByteArray& rfc) {
    QByteArray b = rfc;
    std::reverse(b.begin(), b.begin() + 4);
    std::reverse(b.begin() + 4, b.begin() + 6);
    std::reverse(b.begin() + 6, b.begin() + 8);
    return b;
}
const QByteArray& headerGuid() {
    static const QByteArray g = stored(guidBytes("{75B22630-668E-11CF-A6D9-00AA0062CE6C}"));
    return g;
}
const QByteArray& filePropertiesGuid() {
    static const QByteArray g = stored(guidBytes("{8CABDCA1-A947-11CF-8EE4-00C00C205365}"));
    return g;
}
const QByteArray& simpleIndexGuid() {
    static const QByteArray g = stored(guidBytes("{33000890-E5B1-11CF-89F4-00A0C90349CB}"));
    return g;
}

// Reads width bytes from offset at as a little-endian number, taking the highest byte first so
// that each shift moves earlier bytes up; the caller must make sure at + width lies within b.
quint64 le(QByteArrayView b, qsizetype at, int width) {
    quint64 v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = v << 8 | static_cast<quint8>(b[at + i]);
    return v;
}
void put(QByteArray& out, quint64 value, int width) {
    for (int i = 0; i < width; ++i)
        out.append(static_cast<char>(value >> (8 * i) & 0xFF));
}

constexpr qsizetype kObjectHead = 24;  // GUID and 64-bit size
// The Header Object has six more bytes after its GUID and size before its first sub-object.
constexpr qsizetype kHeaderObjectHead = 30;
// The File Properties data is 80 bytes after its object head; the fields read below lie at offsets
// 40 to 75 of it.
constexpr qsizetype kFilePropertiesSize = kObjectHead + 80;

}  // namespace

qint64 FileProperties::durationMs() const {
    // playDuration is in 100 ns units, so dividing by 10000 gives ms: 600000000 gives 60000 ms,
    // and less a preroll of 3000 that is 57000. A preroll at least as long as the play gives 0.
    const quint64 ms = playDuration / 10000;
    return ms > preroll ? static_cast<qint64>(ms - preroll) : 0;
}

std::optional<quint32> FileProperties::fixedPacketSize() const {
    // Zero, sizes above 65535 and differing minimum and maximum sizes all mean there is no fixed
    // size.
    if (minPacketSize == 0 || minPacketSize > 0xFFFF || minPacketSize != maxPacketSize)
        return std::nullopt;
    return minPacketSize;
}

std::optional<FileProperties> readHeader(QByteArrayView header) {
    if (header.size() < kHeaderObjectHead || header.first(16) != headerGuid()) return std::nullopt;
    const quint64 size = le(header, 16, 8);
    // The declared size must cover at least the header's own head and fit in the given bytes, so
    // every sub-object read below stays inside header.
    if (size < quint64(kHeaderObjectHead) || size > quint64(header.size())) return std::nullopt;
    for (qsizetype at = kHeaderObjectHead; at + kObjectHead <= qsizetype(size);) {
        const quint64 objectSize = le(header, at + 16, 8);
        // Each sub-object must be at least one object head long, which also keeps the loop moving
        // forward, and it must end within the header object.
        if (objectSize < quint64(kObjectHead) || objectSize > quint64(size - at))
            return std::nullopt;
        if (header.sliced(at, 16) == filePropertiesGuid()) {
            if (objectSize < quint64(kFilePropertiesSize)) return std::nullopt;
            const qsizetype f = at + kObjectHead;
            FileProperties p;
            p.headerSize = static_cast<qint64>(size);
            p.playDuration = le(header, f + 40, 8);
            p.preroll = le(header, f + 56, 8);
            // Only the lowest bit of the flags field is taken as the broadcast flag.
            p.broadcast = le(header, f + 64, 4) & 1;
            p.minPacketSize = static_cast<quint32>(le(header, f + 68, 4));
            p.maxPacketSize = static_cast<quint32>(le(header, f + 72, 4));
            return p;
        }
        at += static_cast<qsizetype>(objectSize);
    }
    return std::nullopt;
}

Padding paddingFor(qint64 length, std::optional<quint32> fixedSize) {
    if (!fixedSize) return {};
    // A length equal to the fixed size is no error and needs 0 padding bytes.
    if (length > qint64(*fixedSize)) return {true, 0};
    return {false, qint64(*fixedSize) - length};
}

std::optional<quint32> sendTime(QByteArrayView packet) {
    qsizetype at = 0;
    if (packet.isEmpty()) return std::nullopt;
    const quint8 first = static_cast<quint8>(packet[0]);
    // When flag 0x80 is set, the low nibble gives the number of error correction bytes that follow
    // the flag byte.
    if (first & 0x80) at += 1 + (first & 0x0F);  // error correction data
    if (at + 2 > packet.size()) return std::nullopt;
    const quint8 lengthTypes = static_cast<quint8>(packet[at]);
    at += 2;  // length type flags, property flags
    // Sizes of the packet length, sequence and padding length fields: 0, 1, 2 or 4 bytes.
    auto width = [](int code) { return code == 3 ? 4 : code; };
    // Worked example: lengthTypes 0x5A gives codes 2, 1 and 3, so the fields take 2, 1 and 4
    // bytes, 7 in all.
    at += width(lengthTypes >> 5 & 3) + width(lengthTypes >> 1 & 3) + width(lengthTypes >> 3 & 3);
    if (at + 4 > packet.size()) return std::nullopt;
    return static_cast<quint32>(le(packet, at, 4));
}

bool indexed(QByteArrayView packet) {
    // A packet shorter than 4 bytes is never indexed.
    return packet.size() >= 4 && (static_cast<quint8>(packet[3]) & 0x40) == 0;
}

QByteArray simpleIndex(const QList<quint32>& packets, bool video) {
    QList<quint32> entries = packets;
    if (entries.isEmpty() && video) entries.append(0);
    QByteArray out = simpleIndexGuid();
    // The object size is 56 fixed bytes plus 6 per entry (a 4-byte packet number and a 2-byte
    // count); 3 entries give 74.
    put(out, 56 + 6 * quint64(entries.size()), 8);
    out.append(QByteArray(16, '\0'));  // file id
    put(out, 10000000, 8);             // entry time interval: 1 s in 100 ns units
    put(out, 1, 4);                    // maximum packet count
    put(out, entries.size(), 4);
    for (quint32 packet : entries) {
        put(out, packet, 4);
        put(out, 1, 2);
    }
    return out;
}

}  // namespace vantrel::Asf
