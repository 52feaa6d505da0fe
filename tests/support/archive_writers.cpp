/*
 * Builds stored ZIP and RAR 1.5-4.x archives byte by byte for tests, writing every multi-byte
 * field little-endian through put and taking CRCs from zlib's crc32. A ZIP is laid out as prefix,
 * local headers each followed by its data, central directory, optional ZIP64 end record and
 * locator, then the end record and comment. localOffsets predicts where each local header lands so
 * the directory can point at it. A RAR is laid out as marker, main block, one file block followed
 * by its data per file, then an end block.
 */
#include "support/archive_writers.h"

#include <zlib.h>

namespace vantrel::test {

namespace {

// Appends the low width bytes of value, least significant first: 0x0102 at width 2 appends 02 01.
// Bits above width are dropped.
void put(QByteArray& out, quint64 value, int width) {
    for (int i = 0; i < width; ++i)
        out.append(static_cast<char>(value >> (8 * i) & 0xFF));
}

quint32 crcOf(const QByteArray& bytes) {
    return ::crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()),
                   static_cast<uInt>(bytes.size()));
}

// 30 fixed bytes come before the name: signature, version 10, flags, method 0, time, date, CRC,
// two equal sizes since nothing is compressed, name length, and an extra-field length of zero.
QByteArray localHeader(const ZipWriter::Entry& e) {
    QByteArray out("PK\x03\x04", 4);
    put(out, 10, 2);
    put(out, e.flags, 2);
    put(out, 0, 2);  // stored
    put(out, e.dosTime, 2);
    put(out, e.dosDate, 2);
    put(out, crcOf(e.data), 4);
    put(out, e.data.size(), 4);
    put(out, e.data.size(), 4);
    put(out, e.name.size(), 2);
    put(out, 0, 2);
    return out + e.name;
}

}  // namespace

QList<qint64> ZipWriter::localOffsets() const {
    QList<qint64> offsets;
    qint64 at = prefix.size();
    for (const Entry& e : entries) {
        offsets.append(at);
        // Each entry takes 30 header bytes, its name and its data; local headers carry no extra
        // field, so this matches localHeader exactly.
        at += 30 + e.name.size() + e.data.size();
    }
    return offsets;
}

QByteArray ZipWriter::build() const {
    QByteArray out = prefix;
    for (const Entry& e : entries)
        out += localHeader(e) + e.data;
    const QList<qint64> offsets = localOffsets();
    // With adjustOffsets off, recorded offsets count from the end of the prefix, as if it were not
    // there.
    const qint64 shift = adjustOffsets ? 0 : prefix.size();
    const qint64 directoryStart = out.size();
    for (qsizetype k = 0; k < entries.size(); ++k) {
        // Only the order of the directory records changes: local headers stay in file order and
        // each record still points at its own entry.
        const qsizetype i = reverseDirectory ? entries.size() - 1 - k : k;
        const Entry& e = entries[i];
        QByteArray extra = e.extra;
        if (zip64) {
            QByteArray field;
            put(field, 1, 2);
            put(field, 8, 2);
            // ZIP64 extra field with tag 1 and length 8 holds the real local header offset, while
            // the 32-bit offset field below holds the 0xFFFFFFFF marker.
            put(field, offsets[i] - shift, 8);
            extra.prepend(field);
        }
        out.append("PK\x01\x02", 4);
        put(out, 0x031E, 2);  // made on Unix
        put(out, zip64 ? 45 : 10, 2);
        put(out, e.flags, 2);
        put(out, 0, 2);
        put(out, e.dosTime, 2);
        put(out, e.dosDate, 2);
        put(out, crcOf(e.data), 4);
        put(out, e.data.size(), 4);
        put(out, e.data.size(), 4);
        put(out, e.name.size(), 2);
        put(out, extra.size(), 2);
        put(out, 0, 2);
        put(out, 0, 2);
        put(out, 0, 2);
        // External attributes carry Unix mode 0100644, a regular file, in the high 16 bits.
        put(out, quint32(0100644) << 16, 4);
        put(out, zip64 ? 0xFFFFFFFF : offsets[i] - shift, 4);
        out += e.name + extra;
    }
    // The directory start is shifted the same way as the entry offsets.
    const qint64 size = out.size() - directoryStart;
    const qint64 offset = directoryStart - shift;
    if (zip64) {
        const qint64 recordAt = out.size();
        out.append("PK\x06\x06", 4);
        // 44 is the record size without its first 12 bytes (signature and this field): 56 bytes in
        // all, less 12.
        put(out, 44, 8);
        put(out, 45, 2);
        put(out, 45, 2);
        put(out, 0, 4);
        put(out, 0, 4);
        put(out, entries.size(), 8);
        put(out, entries.size(), 8);
        put(out, size, 8);
        put(out, offset, 8);
        // Locator: disk 0, the ZIP64 record's position, one disk in all.
        out.append("PK\x06\x07", 4);
        put(out, 0, 4);
        put(out, recordAt - shift, 8);
        put(out, 1, 4);
    }
    out.append("PK\x05\x06", 4);
    put(out, 0, 4);
    // In ZIP64 mode the counts and the directory offset are markers that send readers to the ZIP64
    // record.
    put(out, zip64 ? 0xFFFF : entries.size(), 2);
    put(out, zip64 ? 0xFFFF : entries.size(), 2);
    put(out, size, 4);
    put(out, zip64 ? 0xFFFFFFFF : offset, 4);
    put(out, comment.size(), 2);
    return out + comment;
}

namespace {

// A RAR 1.5-4.x block: its header CRC is the low half of the CRC-32 of everything after it.
QByteArray rarBlock(quint8 type, quint16 flags, const QByteArray& fields) {
    // The 7 covers CRC, type, flags and this size field; the CRC covers everything from the type
    // on.
    QByteArray header;
    header.append(static_cast<char>(type));
    put(header, flags, 2);
    put(header, 7 + fields.size(), 2);
    header += fields;
    QByteArray out;
    put(out, crcOf(header) & 0xFFFF, 2);
    return out + header;
}

}  // namespace

QByteArray Rar4Writer::build() const {
    QByteArray out("Rar!\x1A\x07\x00", 7);
    // Main header 0x73 with six zero reserved bytes; flag 0x0008 marks the archive solid.
    out += rarBlock(0x73, solid ? 0x0008 : 0, QByteArray(6, '\0'));
    for (const File& f : files) {
        QByteArray fields;
        put(fields, f.data.size(), 4);
        put(fields, f.data.size(), 4);
        put(fields, 2, 1);  // made on Windows
        put(fields, crcOf(f.data), 4);
        put(fields, f.dosDateTime, 4);
        put(fields, 20, 1);
        put(fields, 0x30, 1);  // stored
        put(fields, f.name.size(), 2);
        // DOS attributes: 0x10 for a folder, 0x20 for a file.
        put(fields, f.folder ? 0x10 : 0x20, 4);
        fields += f.name;
        // 0x8000 is set on every file block here; 0x0200 marks a UTF-8 name and 0x00E0 marks a
        // folder.
        const quint16 flags = 0x8000 | (f.utf8Name ? 0x0200 : 0) | (f.folder ? 0x00E0 : 0);
        out += rarBlock(0x74, flags, fields) + f.data;
    }
    // The end-of-archive block 0x7B has no fields.
    return out + rarBlock(0x7B, 0x4000, {});
}

}  // namespace vantrel::test
