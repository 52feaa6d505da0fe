/*
 * Lays out the index area at the end of a work file. It holds, in order, the index text ended by a
 * zero byte, fixed-size piece records from an 8-byte boundary, and the trailer with the magic and
 * the data end. Readers go back to front: readIndexArea() checks the trailer, readEmbeddedIndex()
 * reads the text and keeps its length and CRC, and readWrittenPieces() accepts records only while
 * they carry that CRC. Area sizes are whole multiples of kAreaStep.
 */
#include "engine/work_file_layout.h"

#include <zlib.h>

#include <QIODevice>
#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "platform/system_io.h"

namespace vantrel::WorkFileLayout {

namespace {

IndexArea failed(AreaStatus status, QString error) {
    IndexArea area;
    area.status = status;
    area.error = std::move(error);
    return area;
}

}  // namespace

qint64 recordStart(qint64 textLength) {
    // The text, its zero byte, then up to the next multiple of 8: a 10-byte text gives (10 + 1 +
    // 7) / 8 * 8 = 16.
    return (std::max<qint64>(textLength, 0) + 1 + 7) / 8 * 8;
}

namespace {

qint64 wholeSteps(qint64 needed) {
    // Rounds up to whole steps, never below one step, even when nothing is needed.
    return std::max(kAreaStep, (needed + kAreaStep - 1) / kAreaStep * kAreaStep);
}

}  // namespace

qint64 indexAreaSizeFor(qint64 textLength) {
    // Room for the text, its zero byte and the trailer.
    return wholeSteps(std::max<qint64>(textLength, 0) + 1 + kTrailerSize);
}

qint64 indexAreaSizeWithRecordFor(qint64 textLength) {
    return wholeSteps(recordStart(textLength) + kRecordRoom + kTrailerSize);
}

namespace {

constexpr QByteArrayView kRecordMagic = "VTWR";

quint32 crc32Of(QByteArrayView bytes) {
    return quint32(::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                           uInt(bytes.size())));
}

}  // namespace

QByteArray encodeWrittenPiece(quint32 textCrc, qint64 position, qint64 length) {
    // Layout: magic at 0, text CRC at 4, position at 8, length at 16 (all little-endian), and a
    // CRC of those first 24 bytes at 24.
    QByteArray record(kRecordSize, '\0');
    char* at = record.data();
    std::memcpy(at, kRecordMagic.data(), 4);
    qToLittleEndian<quint32>(textCrc, at + 4);
    qToLittleEndian<qint64>(position, at + 8);
    qToLittleEndian<qint64>(length, at + 16);
    qToLittleEndian<quint32>(crc32Of(QByteArrayView(at, 24)), at + 24);
    return record;
}

std::vector<std::pair<qint64, qint64>> readWrittenPieces(const ReadAt& readAt,
                                                         const EmbeddedIndex& embedded) {
    std::vector<std::pair<qint64, qint64>> pieces;
    const IndexArea& area = embedded.area;
    if (!area.found()) return pieces;
    const qint64 first = recordStart(embedded.textLength);
    // The space between the first record and the trailer.
    const qint64 room = area.size - kTrailerSize - first;
    if (room < kRecordSize) return pieces;
    // Reads no more than kRecordRoom, in whole records only.
    QByteArray records(std::min(room, kRecordRoom) / kRecordSize * kRecordSize, '\0');
    if (readAt(area.dataEnd + first, records.data(), records.size()) != records.size())
        return pieces;
    for (qsizetype at = 0; at + kRecordSize <= records.size(); at += kRecordSize) {
        const char* record = records.constData() + at;
        // Records end at the first one with a wrong magic, with a CRC of another index text, or
        // with a damaged record CRC; the zeros that encodeIndexArea leaves fail the magic check.
        if (QByteArrayView(record, 4) != kRecordMagic ||
            qFromLittleEndian<quint32>(record + 4) != embedded.textCrc ||
            qFromLittleEndian<quint32>(record + 24) != crc32Of(QByteArrayView(record, 24)))
            break;
        const auto position = qFromLittleEndian<qint64>(record + 8);
        const auto length = qFromLittleEndian<qint64>(record + 16);
        // Written as a subtraction so that a huge position plus length cannot overflow; each piece
        // is the half-open range [position, position + length).
        if (position < 0 || length <= 0 || length > area.dataEnd - position) break;
        pieces.emplace_back(position, position + length);
    }
    return pieces;
}

QByteArray encodeTrailer(qint64 dataEnd) {
    QByteArray trailer = kMagic.toByteArray();
    // The magic and the data end fill the trailer; resize leaves any remaining bytes zero.
    trailer.resize(kTrailerSize);
    qToLittleEndian<qint64>(dataEnd, trailer.data() + kMagic.size());
    return trailer;
}

QByteArray encodeIndexArea(QByteArrayView text, qint64 dataEnd, qint64 areaSize) {
    Q_ASSERT(!text.contains('\0') && dataEnd >= 0);
    // A given areaSize below what the text needs is enlarged; the bytes after the text are zero,
    // which ends the text and leaves the record slots empty.
    const qint64 size = std::max(areaSize, indexAreaSizeFor(text.size()));
    QByteArray area(size - kTrailerSize, '\0');
    std::memcpy(area.data(), text.data(), size_t(text.size()));
    return area + encodeTrailer(dataEnd);
}

ReadAt readerOf(QIODevice& device) {
    return [&device](qint64 position, char* data, qint64 length) -> qint64 {
        // A failed seek reports -1, which never equals a wanted length, so callers treat it as a
        // read error.
        if (!device.seek(position)) return -1;
        return device.read(data, length);
    };
}

ReadAt readerOf(int fd) {
    return [fd](qint64 position, char* data, qint64 length) {
        return readAllAt(fd, data, length, position);
    };
}

IndexArea readIndexArea(const ReadAt& readAt, qint64 fileSize) {
    // A file too small for a trailer, or one whose trailer lacks the magic, gives the default
    // IndexArea rather than an error.
    if (fileSize < kTrailerSize) return {};
    char trailer[kTrailerSize];
    if (readAt(fileSize - kTrailerSize, trailer, kTrailerSize) != kTrailerSize)
        return failed(AreaStatus::kReadError, QStringLiteral("The work file cannot be read."));
    if (kMagic != QByteArrayView(trailer, kMagic.size())) return {};

    const auto dataEnd = qFromLittleEndian<qint64>(trailer + kMagic.size());
    // Written this way, no value of the data end can overflow the sums.
    if (dataEnd < 0 || dataEnd > fileSize - kTrailerSize - kMinTextRoom - 1)
        return failed(AreaStatus::kInvalid,
                      QStringLiteral("The work file's trailer gives a data end of %1, which "
                                     "leaves no index area in a file of %2 bytes.")
                          .arg(dataEnd)
                          .arg(fileSize));
    IndexArea area;
    area.status = AreaStatus::kFound;
    area.dataEnd = dataEnd;
    // The area runs from the data end to the end of the file, trailer included.
    area.size = fileSize - dataEnd;
    return area;
}

EmbeddedIndex readEmbeddedIndex(const ReadAt& readAt, qint64 fileSize) {
    EmbeddedIndex result;
    result.area = readIndexArea(readAt, fileSize);
    if (!result.area.found()) return result;

    // Read in steps until the zero byte that ends the text, never beyond the area nor the
    // longest text accepted.
    const qint64 room = std::min(result.area.size - kTrailerSize, TIndFile::kMaxTextBytes + 1);
    QByteArray text;
    qsizetype zero = -1;
    while (zero < 0 && text.size() < room) {
        const qint64 step = std::min(kAreaStep, room - text.size());
        const qsizetype from = text.size();
        text.resize(from + step);
        if (readAt(result.area.dataEnd + from, text.data() + from, step) != step) {
            result.area.status = AreaStatus::kReadError;
            result.area.error = QStringLiteral("The index cannot be read from the work file.");
            return result;
        }
        // Searches only the newly read bytes; earlier ones are known to hold no zero.
        zero = text.indexOf('\0', from);
    }
    QString error;
    if (zero >= 0) {
        result.textLength = zero;
        // The CRC is taken over the text without its zero byte and is kept even when loading
        // fails, because the piece records are matched against it.
        result.textCrc = crc32Of(QByteArrayView(text.constData(), zero));
    }
    if (zero < 0) {
        // A text that fills the whole room without a zero is too long; a shorter one without a
        // zero runs into the end of the area.
        error = text.size() > TIndFile::kMaxTextBytes
                    ? QStringLiteral("The index text in the work file is too long.")
                    : QStringLiteral("The index text in the work file has no end.");
    } else {
        text.truncate(zero);
        if (!result.index.LoadEmbedded(text, &error))
            error = QStringLiteral("The index in the work file is not valid: ") + error;
    }
    if (!error.isEmpty()) {
        // The length and CRC set above stay in the result, but the status now marks the area as
        // invalid.
        result.area.status = AreaStatus::kInvalid;
        result.area.error = error;
    }
    return result;
}

}  // namespace vantrel::WorkFileLayout
