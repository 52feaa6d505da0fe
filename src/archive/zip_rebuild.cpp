/*
 * Writes the central directory for a new ZIP that holds some entries of another. movedRecord
 * copies each parsed record and rewrites its sizes and local header offset. It also rebuilds the
 * record's ZIP64 extra field to hold only the values that need 64 bits. build concatenates the
 * records and appends the ZIP64 end record and locator when the count, size or offset cannot fit
 * the plain end record. The plain end record with its comment comes last.
 */
#include "archive/zip_rebuild.h"

#include "archive/le_bytes.h"

namespace vantrel::ZipRebuild {

namespace {

constexpr qint64 kFixedSize = 46;
constexpr quint16 kZip64Field = 0x0001;
constexpr quint32 kMarker32 = 0xFFFFFFFF;
constexpr quint16 kMarker16 = 0xFFFF;
constexpr quint16 kZip64Version = 45;

// The extra fields without the ZIP64 one.
QByteArray extraWithoutZip64(QByteArrayView extra) {
    QByteArray out;
    // Fields are copied whole; the walk stops at a field that runs past the extra data, dropping
    // it and anything after.
    for (qint64 at = 0; le::has(extra, at, 4);) {
        const quint16 size = le::u16(extra, at + 2);
        if (!le::has(extra, at + 4, size)) break;
        if (le::u16(extra, at) != kZip64Field) out.append(extra.sliced(at, 4 + size));
        at += 4 + size;
    }
    return out;
}

}  // namespace

std::optional<QByteArray> movedRecord(const ZipCentralEntry& central, qint64 position) {
    const QByteArrayView record = central.record;
    const qint64 nameLength = le::u16(record, 28);
    const qint64 extraLength = le::u16(record, 30);
    const qint64 commentLength = le::u16(record, 32);
    const ArchiveEntry& entry = central.entry;

    // Sizes keep the form they had (a writer that stored them as ZIP64 meant it); the offset
    // takes ZIP64 form when it needs it.
    const bool unpacked64 = le::u32(record, 24) == kMarker32 || entry.size >= kMarker32;
    const bool packed64 = le::u32(record, 20) == kMarker32 || entry.packed >= kMarker32;
    const bool offset64 = position >= kMarker32;
    QByteArray zip64;
    // Appended in the order a reader expects (unpacked, packed, offset), with no disk value, as
    // the disk field is cleared below.
    if (unpacked64) le::append(zip64, static_cast<quint64>(entry.size), 8);
    if (packed64) le::append(zip64, static_cast<quint64>(entry.packed), 8);
    if (offset64) le::append(zip64, static_cast<quint64>(position), 8);

    QByteArray extra;
    if (!zip64.isEmpty()) {
        le::append(extra, kZip64Field, 2);
        le::append(extra, zip64.size(), 2);
        extra.append(zip64);
    }
    extra.append(extraWithoutZip64(record.sliced(kFixedSize + nameLength, extraLength)));
    // The extra length is a 16-bit field, so a record whose extra data grows past 65535 bytes
    // cannot be written.
    if (extra.size() > 0xFFFF) return std::nullopt;

    QByteArray out = record.first(kFixedSize).toByteArray();
    le::put(out, 20, packed64 ? kMarker32 : static_cast<quint64>(entry.packed), 4);
    le::put(out, 24, unpacked64 ? kMarker32 : static_cast<quint64>(entry.size), 4);
    le::put(out, 30, extra.size(), 2);
    // The record's disk number is set to 0, matching the single-disk archive build writes.
    le::put(out, 34, 0, 2);
    le::put(out, 42, offset64 ? kMarker32 : static_cast<quint64>(position), 4);
    // The needed version is raised to 45 when a ZIP64 field was added, and never lowered.
    if (!zip64.isEmpty() && le::u16(out, 6) < kZip64Version) le::put(out, 6, kZip64Version, 2);
    out.append(record.sliced(kFixedSize, nameLength));
    out.append(extra);
    out.append(record.sliced(kFixedSize + nameLength + extraLength, commentLength));
    return out;
}

std::optional<QByteArray> build(const QList<Placed>& entries, qint64 directoryPosition,
                                QByteArrayView comment, QString* error) {
    QByteArray out;
    for (const Placed& placed : entries) {
        const auto record = movedRecord(*placed.entry, placed.position);
        if (!record) {
            *error = QStringLiteral("the record of %1 cannot hold its ZIP64 field")
                         .arg(placed.entry->entry.path);
            return std::nullopt;
        }
        out.append(*record);
    }
    const quint64 count = entries.size();
    const quint64 size = out.size();
    const quint64 offset = directoryPosition;
    // A value equal to the marker counts as big, since the plain field would read as the marker.
    const bool countBig = count >= kMarker16;
    const bool sizeBig = size >= kMarker32;
    const bool offsetBig = offset >= kMarker32;
    if (countBig || sizeBig || offsetBig) {
        // The ZIP64 end record follows the records directly, so its position is the directory
        // start plus the records' size.
        const quint64 zip64Position = offset + size;
        out.append("PK\x06\x06", 4);
        le::append(out, 44, 8);  // the record's size after this field
        le::append(out, kZip64Version, 2);
        le::append(out, kZip64Version, 2);
        le::append(out, 0, 4);
        le::append(out, 0, 4);
        le::append(out, count, 8);
        le::append(out, count, 8);
        le::append(out, size, 8);
        le::append(out, offset, 8);
        out.append("PK\x06\x07", 4);
        le::append(out, 0, 4);
        le::append(out, zip64Position, 8);
        // The total disk count is 1, which readLocator accepts.
        le::append(out, 1, 4);
    }
    out.append("PK\x05\x06", 4);
    le::append(out, 0, 2);
    le::append(out, 0, 2);
    le::append(out, countBig ? kMarker16 : count, 2);
    le::append(out, countBig ? kMarker16 : count, 2);
    le::append(out, sizeBig ? kMarker32 : size, 4);
    le::append(out, offsetBig ? kMarker32 : offset, 4);
    // The comment length field is 16 bits, so a longer comment is cut to 65535 bytes.
    const QByteArrayView kept = comment.first(std::min<qsizetype>(comment.size(), 0xFFFF));
    le::append(out, kept.size(), 2);
    out.append(kept);
    return out;
}

}  // namespace vantrel::ZipRebuild
