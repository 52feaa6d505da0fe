/*
 * Walks a RAR archive block by block from its marker, reading each header from the bytes it is
 * handed and jumping over the packed data after it. advance() runs readBlock() at next_ until the
 * end, an invalid header, or a header the bytes do not cover; wanted_ then names the range to
 * fetch, and the caller calls advance() again with those bytes. readBlock() checks each header's
 * sizes against its fixed fields, its name and the file, then records the block and moves next_
 * past it.
 */
#include "archive/rar_walk.h"

#include <limits>

#include "archive/archive_name.h"
#include "archive/le_bytes.h"

namespace vantrel {

namespace {

constexpr qint64 kBaseHeader = 7;
constexpr qint64 kMainHeader = 13;
// A file or service header's fixed fields end at 32, or at 40 with the large-size fields, and the
// name follows.
constexpr qint64 kFileFixed = 32;  // up to the name, without the large-size fields
constexpr quint16 kHasDataSize = 0x8000;
constexpr quint16 kLargeSizes = 0x0100;
constexpr quint16 kUnicodeName = 0x0200;
constexpr quint16 kFolderWindow = 0x00E0;  // all dictionary bits set: a folder
constexpr quint16 kMainVolume = 0x0001;
constexpr quint16 kMainSolid = 0x0008;
constexpr quint16 kMainEncryptedHeaders = 0x0080;
constexpr quint8 kDosFolder = 0x10;
constexpr quint8 kUnixHost = 3;

// Any type from main to end passes, including the values between them; the marker is handled on
// its own.
bool knownType(quint8 type) {
    return type >= RarBlock::kMain && type <= RarBlock::kEnd;
}

}  // namespace

// Setting the step to kInvalid also ends the loop in advance().
RarWalk::BlockResult RarWalk::invalid(const QString& why) {
    error_ = why;
    step_ = Step::kInvalid;
    return BlockResult::kInvalid;
}

RarWalk::Step RarWalk::advance(QByteArrayView bytes, qint64 at) {
    while (step_ == Step::kNeedBytes) {
        // Once next_ reaches the file's end the walk is done.
        if (next_ >= fileSize_) return step_ = Step::kDone;
        // The bytes from the next block on; an answer that does not reach it is asked again.
        const qint64 offset = next_ - at;
        const QByteArrayView here =
            offset >= 0 && offset <= bytes.size() ? bytes.sliced(offset) : QByteArrayView();
        qint64 needed = kHeaderProbe;
        switch (readBlock(here, &needed)) {
            case BlockResult::kRead:
                break;
            case BlockResult::kInvalid:
                return step_;
            case BlockResult::kNeedMore:
                // The request stops at the file's end: at 990 of 1000 with 512 needed, it asks
                // {990, 10}. If those 10 bytes are already here, the header cannot fit.
                wanted_ = {next_, std::min(needed, fileSize_ - next_)};
                if (here.size() >= wanted_.length)
                    invalid(QStringLiteral("the header at %1 reaches past the file").arg(next_));
                return step_;
        }
    }
    return step_;
}

RarWalk::BlockResult RarWalk::readBlock(QByteArrayView header, qint64* needed) {
    // The first block is the fixed 7-byte marker, which has no size fields.
    if (next_ == start_) {
        if (header.size() < kMarker.size()) return BlockResult::kNeedMore;
        if (!header.startsWith(kMarker)) return invalid(QStringLiteral("no RAR marker"));
        RarBlock marker;
        marker.type = RarBlock::kMarker;
        marker.position = start_;
        marker.headerSize = kMarker.size();
        blocks_.append(marker);
        next_ = start_ + kMarker.size();
        return BlockResult::kRead;
    }
    if (header.size() < kBaseHeader) return BlockResult::kNeedMore;
    RarBlock block;
    block.position = next_;
    // Bytes 0 and 1 are not read; the type, flags and header size follow them.
    block.type = static_cast<quint8>(header[2]);
    block.flags = le::u16(header, 3);
    block.headerSize = le::u16(header, 5);
    if (!knownType(block.type))
        return invalid(QStringLiteral("a block of type %1 at %2").arg(block.type).arg(next_));
    const bool fileLike = block.type == RarBlock::kFile || block.type == RarBlock::kService;
    const bool large = fileLike && (block.flags & kLargeSizes);
    const qint64 fixed = fileLike                        ? kFileFixed + (large ? 8 : 0)
                         : block.type == RarBlock::kMain ? kMainHeader
                         : (block.flags & kHasDataSize)  ? kBaseHeader + 4
                                                         : kBaseHeader;
    if (block.headerSize < fixed)
        return invalid(
            QStringLiteral("a header of %1 bytes at %2").arg(block.headerSize).arg(next_));
    if (header.size() < block.headerSize) {
        *needed = std::max(block.headerSize, kHeaderProbe);
        return BlockResult::kNeedMore;
    }
    quint64 dataSize = 0;
    if (fileLike || (block.flags & kHasDataSize)) {
        // File-like blocks always carry a packed size at 7; its high half is at 32 when large
        // sizes are flagged.
        dataSize = le::u32(header, 7);
        if (large) dataSize += quint64(le::u32(header, 32)) << 32;
    }
    // The block must end inside the file: no size can carry the walk past it, or (taken as
    // signed) back before it.
    if (dataSize > quint64(fileSize_ - next_ - block.headerSize))
        return invalid(QStringLiteral("the block at %1 reaches past the file").arg(next_));
    // A 50-byte header at 100 in a 1000-byte file allows at most 850 data bytes, so the value fits
    // a qint64.
    block.dataSize = static_cast<qint64>(dataSize);

    if (block.type == RarBlock::kMain) {
        if (block.flags & kMainEncryptedHeaders)
            return invalid(QStringLiteral("encrypted headers"));
        if (block.flags & kMainVolume)
            return invalid(QStringLiteral("a volume of a split archive"));
        // Only the first main header decides whether the archive is solid.
        if (!mainSeen_) solid_ = block.flags & kMainSolid;
        mainSeen_ = true;
    }
    if (fileLike) {
        ArchiveEntry& entry = block.entry;
        const qint64 nameAt = fixed;
        const qint64 nameLength = le::u16(header, 26);
        if (nameLength > block.headerSize - nameAt)
            return invalid(QStringLiteral("a name past its header at %1").arg(next_));
        entry.packed = block.dataSize;
        // The unpacked size is the low half at 11 plus, with large sizes, the high half at 36,
        // clamped to the largest qint64.
        entry.size = static_cast<qint64>(
            std::min<quint64>(le::u32(header, 11) + (large ? quint64(le::u32(header, 36)) << 32 : 0),
                              std::numeric_limits<qint64>::max()));
        entry.modified = DosDateTime::fromPacked(le::u32(header, 20));
        const quint8 host = static_cast<quint8>(header[15]);
        const quint32 attributes = le::u32(header, 28);
        entry.unixMode = host == kUnixHost;
        // A Unix host keeps all attribute bits, where the file type bits 0x4000 mark a folder;
        // other hosts keep the low byte, where bit 0x10 does.
        entry.attributes = entry.unixMode ? attributes : attributes & 0xFF;
        entry.folder =
            (block.flags & kFolderWindow) == kFolderWindow ||
            (entry.unixMode ? (attributes & 0xF000) == 0x4000 : (attributes & kDosFolder) != 0);
        entry.path =
            ArchiveName::fromRar(header.sliced(nameAt, nameLength), block.flags & kUnicodeName);
        entry.position = block.position;
        entry.length = block.length();
        // Service blocks are not checked for a date.
        if (block.type == RarBlock::kFile && !entry.modified.valid())
            return invalid(QStringLiteral("an invalid date at %1").arg(next_));
        if (block.isListedFile()) ++files_;
    }
    blocks_.append(block);
    next_ += block.length();
    // The end block stops the walk even when bytes follow it.
    if (block.type == RarBlock::kEnd) next_ = fileSize_;
    return BlockResult::kRead;
}

}  // namespace vantrel
