#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "engine/index_file.h"

class QIODevice;

namespace vantrel {

// An unfinished download lives in a work file: the data area from position 0 to the data end,
// then the index area, which holds the index text, a zero byte, padding and, in its last 16
// bytes, the trailer: "~VTINDEX" and the data end as a signed 64-bit little-endian number.
namespace WorkFileLayout {

inline constexpr QByteArrayView kMagic = "~VTINDEX";
inline constexpr qint64 kTrailerSize = 16;
// The index area grows in whole steps so that small changes of the text do not move it.
inline constexpr qint64 kAreaStep = 4096;
// The room before the trailer must exceed this, or the trailer is not taken as valid.
inline constexpr qint64 kMinTextRoom = 138;

// The record of written pieces. Behind the index text's zero byte the area keeps room for
// fixed records, one appended after every piece of data written: the data written since the
// index was last written counts after a crash of the program, as long as the machine has
// not restarted (the page cache still holds it). Rewriting the index empties the record. A
// record is "VTWR", the CRC-32 of the index text it follows, the work-file position and the
// length of the piece (signed 64-bit little-endian), the CRC-32 of those 24 bytes and four
// zero bytes; readers that do not know it see an unspecified area.
inline constexpr qint64 kRecordSize = 32;
inline constexpr qint64 kRecordRoom = 1024 * kRecordSize;

// The smallest index area that holds a text of this length, its zero byte and the trailer.
qint64 indexAreaSizeFor(qint64 textLength);
// The same with the room of the record of written pieces, as the writer makes it.
qint64 indexAreaSizeWithRecordFor(qint64 textLength);
// Where the record of written pieces begins, from the start of the index area.
qint64 recordStart(qint64 textLength);
QByteArray encodeWrittenPiece(quint32 textCrc, qint64 position, qint64 length);

// The trailer for a data end.
QByteArray encodeTrailer(qint64 dataEnd);
// The whole index area for an index text (without zero bytes): text, zero byte, zero padding,
// trailer. It is `areaSize` bytes long, or longer when the text needs more room.
QByteArray encodeIndexArea(QByteArrayView text, qint64 dataEnd, qint64 areaSize);

// Reads up to `length` bytes at `position` of the work file into `data`: the number of bytes
// read (fewer only at the end of the file), or -1 on error.
using ReadAt = std::function<qint64(qint64 position, char* data, qint64 length)>;
// Readers of an open file. The device must be random-access; the descriptor is read with
// pread, so that a writer thread may share it.
ReadAt readerOf(QIODevice& device);
ReadAt readerOf(int fd);

enum class AreaStatus {
    kFound,
    kNoTrailer,  // no index in the file: not an error
    kInvalid,    // a trailer that cannot be right, or an index text that is damaged
    kReadError,  // the file could not be read
};

struct IndexArea {
    AreaStatus status = AreaStatus::kNoTrailer;
    QString error;  // for kInvalid and kReadError
    qint64 dataEnd = -1;
    qint64 size = 0;  // file size - data end

    bool found() const { return status == AreaStatus::kFound; }
};

// The trailer of a file of `fileSize` bytes. The data end it gives is taken only when it leaves
// an index area inside the file with more than kMinTextRoom bytes before the trailer.
IndexArea readIndexArea(const ReadAt& readAt, qint64 fileSize);

struct EmbeddedIndex {
    IndexArea area;
    TIndFile index;
    qint64 textLength = 0;  // of the index text as stored, without its zero byte
    quint32 textCrc = 0;    // of the same
};

// The trailer and the index text behind the data end: the text must end with a zero byte
// inside the area, be at most TIndFile::kMaxTextBytes long and pass TIndFile::LoadEmbedded.
EmbeddedIndex readEmbeddedIndex(const ReadAt& readAt, qint64 fileSize);

// The pieces the record behind `embedded`'s text names, as work-file ranges [first, end) inside
// [0, dataEnd), in the order written. Reading stops at the first record that is not whole,
// not of this text, or names a range outside the data.
std::vector<std::pair<qint64, qint64>> readWrittenPieces(const ReadAt& readAt,
                                                         const EmbeddedIndex& embedded);

}  // namespace WorkFileLayout

}  // namespace vantrel
