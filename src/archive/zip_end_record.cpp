/*
 * Locates and reads the end records of a ZIP archive and checks where they put the central
 * directory. find scans a file's tail backwards for the end-of-central-directory record. When
 * needsZip64 reports a marker, readLocator yields the ZIP64 end record's position. readZip64Record
 * then overwrites the fields with 64-bit values and notes that position. ZipDirectoryPlace::of
 * derives the directory's start, size, entry count and shift, taking the ZIP64 record, once read,
 * as the directory's end.
 */
#include "archive/zip_end_record.h"

#include <limits>

#include "archive/le_bytes.h"

namespace vantrel {

namespace {

constexpr char kEndSignature[] = "PK\x05\x06";
constexpr char kLocatorSignature[] = "PK\x06\x07";
constexpr char kZip64Signature[] = "PK\x06\x06";
// The smallest central record: its fixed fields.
constexpr qint64 kMinCentralRecord = 46;

}  // namespace

bool ZipEndRecord::needsZip64() const {
    return entriesOnDisk == 0xFFFF || entries == 0xFFFF || directorySize == 0xFFFFFFFF ||
           directoryOffset == 0xFFFFFFFF || disk == 0xFFFF || directoryDisk == 0xFFFF;
}

std::optional<ZipEndRecord> ZipEndRecord::find(QByteArrayView tail, qint64 fileSize) {
    const qint64 tailPosition = fileSize - tail.size();
    if (tailPosition < 0) return std::nullopt;
    // Starts at the last place a 22-byte record fits; a tail shorter than that loops zero times
    // and yields nothing.
    for (qint64 at = tail.size() - kSize; at >= 0; --at) {
        if (tail.sliced(at, 4) != QByteArrayView(kEndSignature, 4)) continue;
        const quint16 commentLength = le::u16(tail, at + 20);
        // Example: a 100-byte tail with a signature at 78 and a zero comment length passes, since
        // 78 + 22 + 0 = 100.
        if (at + kSize + commentLength != tail.size()) continue;
        ZipEndRecord end;
        end.position = tailPosition + at;
        end.disk = le::u16(tail, at + 4);
        end.directoryDisk = le::u16(tail, at + 6);
        end.entriesOnDisk = le::u16(tail, at + 8);
        end.entries = le::u16(tail, at + 10);
        end.directorySize = le::u32(tail, at + 12);
        end.directoryOffset = le::u32(tail, at + 16);
        end.comment = tail.sliced(at + kSize, commentLength).toByteArray();
        return end;
    }
    return std::nullopt;
}

std::optional<qint64> ZipEndRecord::readLocator(QByteArrayView locator) {
    if (locator.size() < kLocatorSize || !locator.startsWith(QByteArrayView(kLocatorSignature, 4)))
        return std::nullopt;
    const quint32 disk = le::u32(locator, 4);
    const quint64 offset = le::u64(locator, 8);
    const quint32 disks = le::u32(locator, 16);
    // The disk must be 0 and only totals of 0 or 1 disks are accepted; the range check lets the
    // offset be cast to qint64 unchanged.
    if (disk != 0 || disks > 1 || offset > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return static_cast<qint64>(offset);
}

bool ZipEndRecord::readZip64Record(QByteArrayView record, qint64 at, QString* error) {
    if (!le::has(record, 0, kZip64RecordSize) ||
        !record.startsWith(QByteArrayView(kZip64Signature, 4))) {
        *error = QStringLiteral("no ZIP64 end record where its locator points");
        return false;
    }
    disk = le::u32(record, 16);
    directoryDisk = le::u32(record, 20);
    entriesOnDisk = le::u64(record, 24);
    entries = le::u64(record, 32);
    directorySize = le::u64(record, 40);
    directoryOffset = le::u64(record, 48);
    // This makes ZipDirectoryPlace::of measure the directory's end from this record instead of the
    // plain end record.
    zip64Position = at;
    return true;
}

std::optional<ZipDirectoryPlace> ZipDirectoryPlace::of(const ZipEndRecord& end, QString* error) {
    // Differing per-disk and total entry counts are treated as a split archive too.
    if (end.disk != 0 || end.directoryDisk != 0 || end.entriesOnDisk != end.entries) {
        *error = QStringLiteral("a split archive");
        return std::nullopt;
    }
    // The directory ends where the end records begin.
    const qint64 directoryEnd = end.zip64Position >= 0 ? end.zip64Position : end.position;
    // Checked before the cast so the size fits in qint64.
    if (end.directorySize > quint64(kMaxSize)) {
        *error = QStringLiteral("a central directory of %1 bytes").arg(end.directorySize);
        return std::nullopt;
    }
    const qint64 size = static_cast<qint64>(end.directorySize);
    // Ordered so no subtraction underflows: offset and size are each checked against directoryEnd
    // before the offset is checked against directoryEnd - size.
    if (end.directoryOffset > quint64(directoryEnd) || size > directoryEnd ||
        static_cast<qint64>(end.directoryOffset) > directoryEnd - size) {
        *error = QStringLiteral("a central directory outside the file");
        return std::nullopt;
    }
    // Each record takes at least 46 bytes, so e.g. a 460-byte directory holds at most 10 entries.
    if (end.entries > quint64(size / kMinCentralRecord)) {
        *error = QStringLiteral("%1 entries in a directory of %2 bytes").arg(end.entries).arg(size);
        return std::nullopt;
    }
    ZipDirectoryPlace place;
    place.size = size;
    place.entries = static_cast<qint64>(end.entries);
    place.start = directoryEnd - size;
    // Example: a 1000-byte directory ending at 11000 starts at 10000, and a stored offset of 9000
    // gives a shift of 1000; the checks above keep shift at 0 or more.
    place.shift = place.start - static_cast<qint64>(end.directoryOffset);
    return place;
}

}  // namespace vantrel
