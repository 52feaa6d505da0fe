/*
 * Parses the central directory of a ZIP archive into entries, checking each record against the
 * directory's bytes and the file's layout. A record's 32-bit sizes and offset are replaced by
 * values from its ZIP64 extra field when they hold the marker. The local header position is then
 * corrected by the place's shift. After all records are read, entries are ordered by position so
 * each gets the length up to the next local header or the directory start. Any entry too short for
 * a header and its packed data fails the parse.
 */
#include "archive/zip_directory.h"

#include <algorithm>
#include <numeric>

#include "archive/archive_name.h"
#include "archive/le_bytes.h"

namespace vantrel {

namespace {

constexpr char kCentralSignature[] = "PK\x01\x02";
constexpr qint64 kFixedSize = 46;
constexpr qint64 kLocalHeaderSize = 30;
constexpr quint16 kZip64Field = 0x0001;
constexpr quint16 kUtf8Flag = 0x0800;
constexpr quint8 kUnixHost = 3;

// The ZIP64 extra field's values, present only for the fields whose 32-bit value is the
// marker, in this order: unpacked size, packed size, local header offset, disk.
struct Zip64Values {
    quint64 unpacked;
    quint64 packed;
    quint64 offset;
    quint32 disk;
};

bool readZip64Field(QByteArrayView extra, Zip64Values& values, bool needUnpacked, bool needPacked,
                    bool needOffset, bool needDisk) {
    // Walks the extra data as blocks of a 16-bit id, a 16-bit size and that many bytes; a block
    // running past the end fails, and so does the lack of any ZIP64 block.
    for (qint64 at = 0; le::has(extra, at, 4);) {
        const quint16 id = le::u16(extra, at);
        const quint16 size = le::u16(extra, at + 2);
        if (!le::has(extra, at + 4, size)) return false;
        if (id == kZip64Field) {
            const QByteArrayView field = extra.sliced(at + 4, size);
            qint64 p = 0;
            // Reads a value only when its 32-bit field held the marker and advances past it, so
            // the block is expected to hold just the needed values, in order.
            auto take = [&](bool need, auto& value, int width) {
                if (!need) return true;
                if (!le::has(field, p, width)) return false;
                value = static_cast<std::remove_reference_t<decltype(value)>>(
                    le::read(field, p, width));
                p += width;
                return true;
            };
            // Only the first ZIP64 block is read; one too short for the needed values fails.
            return take(needUnpacked, values.unpacked, 8) && take(needPacked, values.packed, 8) &&
                   take(needOffset, values.offset, 8) && take(needDisk, values.disk, 4);
        }
        at += 4 + size;
    }
    return false;
}

void fail(QString* error, const QString& text) {
    *error = text;
}

}  // namespace

std::optional<ZipDirectory> ZipDirectory::parse(QByteArrayView bytes,
                                                const ZipDirectoryPlace& place, QString* error) {
    ZipDirectory directory;
    // Capped by how many 46-byte records the bytes could hold, so a huge stated count does not
    // reserve memory it cannot fill.
    directory.entries.reserve(std::min<qint64>(place.entries, bytes.size() / kFixedSize));
    constexpr qint64 kMaxPosition = std::numeric_limits<qint64>::max() / 2;
    qint64 at = 0;
    for (qint64 i = 0; i < place.entries; ++i) {
        if (!le::has(bytes, at, kFixedSize) ||
            bytes.sliced(at, 4) != QByteArrayView(kCentralSignature, 4)) {
            fail(error, QStringLiteral("central record %1 is missing or damaged").arg(i));
            return std::nullopt;
        }
        const qint64 nameLength = le::u16(bytes, at + 28);
        const qint64 extraLength = le::u16(bytes, at + 30);
        const qint64 commentLength = le::u16(bytes, at + 32);
        const qint64 recordSize = kFixedSize + nameLength + extraLength + commentLength;
        if (!le::has(bytes, at, recordSize)) {
            fail(error, QStringLiteral("central record %1 reaches past the directory").arg(i));
            return std::nullopt;
        }
        const QByteArrayView record = bytes.sliced(at, recordSize);
        const QByteArrayView name = record.sliced(kFixedSize, nameLength);
        const QByteArrayView extra = record.sliced(kFixedSize + nameLength, extraLength);

        ZipCentralEntry central;
        central.flags = le::u16(record, 8);
        central.crc = le::u32(record, 16);
        // Starts from the record's 32-bit values; the markers tested next decide which of them
        // come from the ZIP64 field.
        Zip64Values values{le::u32(record, 24), le::u32(record, 20), le::u32(record, 42),
                           le::u16(record, 34)};
        const bool needUnpacked = values.unpacked == 0xFFFFFFFF;
        const bool needPacked = values.packed == 0xFFFFFFFF;
        const bool needOffset = values.offset == 0xFFFFFFFF;
        const bool needDisk = values.disk == 0xFFFF;
        if ((needUnpacked || needPacked || needOffset || needDisk) &&
            !readZip64Field(extra, values, needUnpacked, needPacked, needOffset, needDisk)) {
            fail(error, QStringLiteral("central record %1 lacks its ZIP64 values").arg(i));
            return std::nullopt;
        }
        if (values.disk != 0) {
            fail(error, QStringLiteral("a split archive"));
            return std::nullopt;
        }
        // Sizes are capped at half the qint64 range so later sums stay in range; the offset plus
        // shift must not pass the directory start.
        if (values.unpacked > quint64(kMaxPosition) || values.packed > quint64(kMaxPosition) ||
            values.offset > quint64(place.start - place.shift)) {
            fail(error, QStringLiteral("central record %1 points outside the file").arg(i));
            return std::nullopt;
        }

        ArchiveEntry& entry = central.entry;
        entry.path = ArchiveName::fromZip(name, extra, central.flags & kUtf8Flag);
        entry.folder = name.endsWith('/') || name.endsWith('\\');
        entry.size = static_cast<qint64>(values.unpacked);
        entry.packed = static_cast<qint64>(values.packed);
        entry.modified = {le::u16(record, 14), le::u16(record, 12)};
        const quint32 external = le::u32(record, 38);
        // Unix mode bits are used only when the host byte is Unix and the high 16 bits of the
        // external attributes are nonzero; otherwise the low byte is kept.
        entry.unixMode = static_cast<quint8>(record[5]) == kUnixHost && (external >> 16) != 0;
        entry.attributes = entry.unixMode ? external >> 16 : external & 0xFF;
        // Stored offsets leave out any stub in front, so shift is added to get the file position.
        entry.position = static_cast<qint64>(values.offset) + place.shift;
        // The raw record is kept so a rebuilt directory can copy it.
        central.record = record.toByteArray();
        directory.entries.append(std::move(central));
        at += recordSize;
    }

    // Lengths in file order: each entry owns the bytes up to the next local header.
    QList<qsizetype> order(directory.entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return directory.entries[a].entry.position < directory.entries[b].entry.position;
    });
    for (qsizetype k = 0; k < order.size(); ++k) {
        ArchiveEntry& entry = directory.entries[order[k]].entry;
        // Example: headers at 0 and 500 with the directory at 800 give lengths 500 and 300,
        // whatever order the records list them in.
        const qint64 next =
            k + 1 < order.size() ? directory.entries[order[k + 1]].entry.position : place.start;
        entry.length = next - entry.position;
        // A local header and the packed data must fit before the next entry begins.
        if (entry.length < kLocalHeaderSize || entry.length - kLocalHeaderSize < entry.packed) {
            fail(error, QStringLiteral("entries overlap at %1").arg(entry.position));
            return std::nullopt;
        }
    }
    return directory;
}

}  // namespace vantrel
