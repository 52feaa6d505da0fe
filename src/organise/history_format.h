#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

#include "organise/history_record.h"

namespace vantrel {

// The layout of history.dat: entries one after the other, no header, little-endian:
//   0 record length (u16) = 35 + the four text lengths    14 date (double)
//   2 URL length (u16)                                    22 average speed (double)
//   4 ID (i32)                                            30 state (u8)
//   8 comment length (u16)                                31 file size (i32)
//  10 folder length (u16)                                 35 folder, file name, comment, URL
//  12 file name length (u16)
// Texts are UTF-8 without terminator; older files hold the single-byte code page (Latin-1).
namespace HistoryFormat {

constexpr qsizetype kHeaderSize = 35;
constexpr qsizetype kMaxRecordSize = 0xFFFF;
// What the reader takes; the writer writes nothing beyond it.
constexpr qsizetype kMaxFolderBytes = 4096;
constexpr qsizetype kMaxFileNameBytes = 255;
constexpr qsizetype kMaxCommentBytes = 8192;
// A longer address is taken only when it begins with a scheme the program knows.
constexpr qsizetype kMaxPlainURLBytes = 260;

// One entry as it lies in the file; the texts point into the file's bytes.
struct RawEntry {
    qsizetype offset = 0;
    qsizetype size = 0;
    int ID = 0;
    double Date = 0;
    double AverageSpeed = 0;
    quint8 State = 0;
    qint32 FileSize = -1;
    QByteArrayView folder, fileName, comment, url;

    QByteArrayView bytes(QByteArrayView file) const { return file.sliced(offset, size); }
};

// Walks the entries of a file's bytes, passing over damaged ones. It always moves forward:
// an entry whose own length is impossible (shorter than the header) or that runs past the
// end of the data ends the walk, since nothing after it can be trusted to start an entry.
class Reader {
public:
    explicit Reader(QByteArrayView data) : data_(data) {}

    // The next entry the program takes (valid lengths, ID, state and texts); nullopt at the
    // end.
    std::optional<RawEntry> next();
    // The walk ended before the end of the data (a cut or broken entry).
    bool framingLost() const { return framingLost_; }
    qsizetype position() const { return pos_; }

private:
    QByteArrayView data_;
    qsizetype pos_ = 0;
    bool framingLost_ = false;
};

THistoryRecord decode(const RawEntry& entry);

// The entry's bytes, as the reader takes them back: a comment beyond its bound is shortened
// (at a character boundary); a size beyond 32 bits is written as unknown. nullopt when the
// entry cannot be written so that it reads back (a folder or name too long, a long address
// without a known scheme, an entry beyond 64 KiB).
std::optional<QByteArray> encode(const THistoryRecord& record);

}  // namespace HistoryFormat

}  // namespace vantrel
