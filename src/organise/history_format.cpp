/*
 * Encodes and decodes the binary entries of the history file. Each entry is a little-endian header
 * followed by the folder, file name, comment and address bytes, in that order. The header holds
 * the entry's total size, the four text lengths, ID, date, average speed, state and file size.
 * Reader walks a buffer and returns RawEntry views into it for entries that pass the size, state
 * and length checks. decode turns a view into a THistoryRecord, and encode builds the same layout
 * from a record, refusing records that break the limits.
 */
#include "organise/history_format.h"

#include <QtEndian>
#include <cstring>
#include <limits>

#include "common/text_decoding.h"
#include "protocols/protocol.h"

namespace vantrel::HistoryFormat {

namespace {

template <typename T>
T readAt(QByteArrayView data, qsizetype offset) {
    // Reads an unaligned little-endian value; the caller must already have checked that the bytes
    // exist.
    return qFromLittleEndian<T>(data.constData() + offset);
}

double readDouble(QByteArrayView data, qsizetype offset) {
    // The double is stored as its 64-bit pattern, copied through memcpy to reinterpret it.
    const quint64 bits = readAt<quint64>(data, offset);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

template <typename T>
void append(QByteArray& out, T value) {
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

void appendDouble(QByteArray& out, double value) {
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof value);
    append(out, bits);
}

bool hasKnownScheme(QByteArrayView url) {
    // Only the first 8 bytes are read, as Latin-1, to find the scheme; a shorter address is used
    // whole.
    return protocolOfAddress(QString::fromLatin1(url.first(std::min<qsizetype>(8, url.size()))))
        .has_value();
}

// The longest start of a UTF-8 text that fits `limit` bytes without cutting a character.
QByteArray cutAtCharacter(QByteArray text, qsizetype limit) {
    if (text.size() <= limit) return text;
    qsizetype end = limit;
    // Steps back over continuation bytes (10xxxxxx) so the cut lands on a character start: with
    // limit 5 and a 3-byte character at bytes 4 to 6, byte 5 is a continuation, so end moves to 4
    // and 4 bytes stay.
    while (end > 0 && (static_cast<unsigned char>(text.at(end)) & 0xC0) == 0x80)
        --end;
    text.truncate(end);
    return text;
}

}  // namespace

std::optional<RawEntry> Reader::next() {
    while (pos_ < data_.size()) {
        const QByteArrayView rest = data_.sliced(pos_);
        if (rest.size() < kHeaderSize) break;
        const qsizetype size = readAt<quint16>(rest, 0);
        // A size field too small or running past the buffer means the framing can no longer be
        // trusted, so reading stops here instead of guessing where the next entry starts.
        if (size < kHeaderSize || size > rest.size()) break;
        const qsizetype urlLength = readAt<quint16>(rest, 2);
        const qsizetype commentLength = readAt<quint16>(rest, 8);
        const qsizetype folderLength = readAt<quint16>(rest, 10);
        const qsizetype nameLength = readAt<quint16>(rest, 12);

        // The texts in RawEntry are views into the reader's buffer and stay valid only as long as
        // that buffer does.
        RawEntry entry;
        entry.offset = pos_;
        entry.size = size;
        // pos_ moves past the entry before any content check, so a rejected entry is skipped and
        // the next one is still read.
        pos_ += size;
        // Lengths that don't add up to the size reject only this entry, since the size still marks
        // where the next one begins.
        if (kHeaderSize + urlLength + commentLength + folderLength + nameLength != size) continue;
        entry.ID = readAt<qint32>(rest, 4);
        entry.Date = readDouble(rest, 14);
        entry.AverageSpeed = readDouble(rest, 22);
        entry.State = static_cast<quint8>(rest.at(30));
        entry.FileSize = readAt<qint32>(rest, 31);
        qsizetype at = kHeaderSize;
        const auto take = [&](qsizetype length) {
            const QByteArrayView text = rest.sliced(at, length);
            at += length;
            return text;
        };
        // The texts follow the header in folder, name, comment, address order, not in the order
        // their lengths appear in the header.
        entry.folder = take(folderLength);
        entry.fileName = take(nameLength);
        entry.comment = take(commentLength);
        entry.url = take(urlLength);

        if (entry.ID < 0 || entry.State < 1 || entry.State > 6) continue;
        if (folderLength > kMaxFolderBytes || nameLength > kMaxFileNameBytes ||
            commentLength > kMaxCommentBytes)
            continue;
        // A long address is accepted only when it starts with a known scheme.
        if (urlLength > kMaxPlainURLBytes && !hasKnownScheme(entry.url)) continue;
        return entry;
    }
    // framingLost_ is set when reading stopped with bytes left over; reaching the exact end leaves
    // it false.
    framingLost_ = pos_ < data_.size();
    return std::nullopt;
}

THistoryRecord decode(const RawEntry& entry) {
    THistoryRecord record;
    record.ID = entry.ID;
    record.Date = entry.Date;
    record.AverageSpeed = entry.AverageSpeed;
    record.State = entry.State;
    record.FileSize = entry.FileSize;
    record.Folder = decodeUtf8OrLatin1(entry.folder);
    record.FileName = decodeUtf8OrLatin1(entry.fileName);
    record.Comment = decodeUtf8OrLatin1(entry.comment);
    record.URL = decodeUtf8OrLatin1(entry.url);
    return record;
}

std::optional<QByteArray> encode(const THistoryRecord& record) {
    const QByteArray folder = record.Folder.toUtf8();
    const QByteArray name = record.FileName.toUtf8();
    const QByteArray comment = cutAtCharacter(record.Comment.toUtf8(), kMaxCommentBytes);
    const QByteArray url = record.URL.toUtf8();
    const qsizetype size = kHeaderSize + folder.size() + name.size() + comment.size() + url.size();
    // An oversized comment was cut to fit above, while a too-long folder, name, whole entry or
    // long address without a known scheme rejects the record.
    if (record.ID < 0 || !record.valid() || folder.size() > kMaxFolderBytes ||
        name.size() > kMaxFileNameBytes || size > kMaxRecordSize ||
        (url.size() > kMaxPlainURLBytes && !hasKnownScheme(url)))
        return std::nullopt;

    const bool sizeFits =
        record.FileSize >= 0 && record.FileSize <= std::numeric_limits<qint32>::max();
    QByteArray out;
    out.reserve(size);
    // The fields are written at the same offsets Reader::next reads them from.
    append(out, static_cast<quint16>(size));
    append(out, static_cast<quint16>(url.size()));
    append(out, static_cast<qint32>(record.ID));
    append(out, static_cast<quint16>(comment.size()));
    append(out, static_cast<quint16>(folder.size()));
    append(out, static_cast<quint16>(name.size()));
    appendDouble(out, record.Date);
    appendDouble(out, record.AverageSpeed);
    out.append(static_cast<char>(record.State));
    append(out, sizeFits ? static_cast<qint32>(record.FileSize) : qint32(-1));
    out += folder;
    out += name;
    out += comment;
    out += url;
    return out;
}

}  // namespace vantrel::HistoryFormat
