#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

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

// The smallest index area that holds a text of this length, its zero byte and the trailer.
qint64 indexAreaSizeFor(qint64 textLength);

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
};

// The trailer and the index text behind the data end: the text must end with a zero byte
// inside the area, be at most TIndFile::kMaxTextBytes long and pass TIndFile::LoadEmbedded.
EmbeddedIndex readEmbeddedIndex(const ReadAt& readAt, qint64 fileSize);

}  // namespace WorkFileLayout

}  // namespace vantrel
