#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include "archive/archive_entry.h"

namespace vantrel {

// One block of a RAR archive (formats 1.5 to 4.x): its header and the data that follows it.
struct RarBlock {
    enum Type : quint8 {
        kMarker = 0x72,
        kMain = 0x73,
        kFile = 0x74,
        kService = 0x7A,
        kEnd = 0x7B,
    };

    quint8 type = 0;
    quint16 flags = 0;
    qint64 position = 0;
    qint64 headerSize = 0;
    qint64 dataSize = 0;
    // For file blocks: the file as listed (position and length are the block's).
    ArchiveEntry entry;

    qint64 length() const { return headerSize + dataSize; }
    bool isListedFile() const { return type == kFile && !entry.folder; }
};

// Walks the block headers of a RAR archive from its start, jumping over packed data: it says
// which bytes it needs next, and takes them when they arrive. Every position it moves to lies
// strictly past the last one and inside the file; a header whose sizes do not fit its fixed
// fields, its name or the file makes the archive invalid.
class RarWalk {
public:
    static constexpr QByteArrayView kMarker{"Rar!\x1A\x07\x00", 7};
    // What is asked for a header whose size is not known yet: the fixed fields of a file
    // header and a name of ordinary length.
    static constexpr qint64 kHeaderProbe = 512;

    enum class Step { kNeedBytes, kDone, kInvalid };

    // An archive that begins at `start` of a file of `fileSize` bytes (after a stub).
    explicit RarWalk(qint64 fileSize, qint64 start = 0)
        : fileSize_(fileSize), start_(start), next_(start) {}

    // Takes bytes that begin at file position `at` and walks as far as they reach.
    Step advance(QByteArrayView bytes, qint64 at);

    Step step() const { return step_; }
    // The range to fetch next (at most to the end of the file), after kNeedBytes.
    ByteRange wanted() const { return wanted_; }
    // Why the archive is invalid, after kInvalid.
    const QString& error() const { return error_; }

    // Every block found, in archive order (the marker block first).
    const QList<RarBlock>& blocks() const { return blocks_; }
    int fileCount() const { return files_; }
    // Files of a solid archive can be unpacked only after every file before them.
    bool solid() const { return solid_; }

private:
    enum class BlockResult { kRead, kNeedMore, kInvalid };
    // Reads the block at `next_` from `header`, the bytes from it on; asks for `needed` bytes
    // when they do not hold its whole header.
    BlockResult readBlock(QByteArrayView header, qint64* needed);
    BlockResult invalid(const QString& why);

    qint64 fileSize_;
    qint64 start_;
    qint64 next_;
    Step step_ = Step::kNeedBytes;
    ByteRange wanted_{0, 0};
    QString error_;
    QList<RarBlock> blocks_;
    int files_ = 0;
    bool solid_ = false;
    bool mainSeen_ = false;
};

}  // namespace vantrel
