#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace vantrel {

// The end of a ZIP archive: the end-of-central-directory record ("PK\5\6", 22 bytes and a
// comment of up to 65535 bytes) and, for ZIP64, the locator ("PK\6\7", 20 bytes right before
// it) that points to the ZIP64 end record ("PK\6\6", 56 bytes or more).
struct ZipEndRecord {
    static constexpr qint64 kSize = 22;
    // The most a reader has to look at to find the record: the record and the longest comment.
    static constexpr qint64 kMaxSearch = kSize + 0xFFFF;
    static constexpr qint64 kLocatorSize = 20;
    static constexpr qint64 kZip64RecordSize = 56;

    qint64 position = 0;  // of the signature in the file
    quint32 disk = 0;
    quint32 directoryDisk = 0;
    quint64 entriesOnDisk = 0;
    quint64 entries = 0;
    quint64 directorySize = 0;
    quint64 directoryOffset = 0;
    QByteArray comment;
    // Where the ZIP64 end record lies, once it was read; -1 for a plain archive.
    qint64 zip64Position = -1;

    // Any field at its ZIP64 marker: the real values are in the ZIP64 end record.
    bool needsZip64() const;
    // Where the ZIP64 locator would be.
    qint64 locatorPosition() const { return position - kLocatorSize; }

    // The end record in the last bytes of a file of `fileSize` bytes (`tail`, which ends where
    // the file ends). Searched from the end; a candidate is taken only when its comment
    // reaches the end of the file exactly, so a "PK\5\6" inside a comment is passed over.
    static std::optional<ZipEndRecord> find(QByteArrayView tail, qint64 fileSize);

    // The ZIP64 end record's position from the locator's 20 bytes; empty when they are not a
    // locator of a one-disk archive.
    static std::optional<qint64> readLocator(QByteArrayView locator);
    // Takes the 64-bit values from the ZIP64 end record read at `at`; false with `error` when
    // the bytes are not one.
    bool readZip64Record(QByteArrayView record, qint64 at, QString* error);
};

// Where the central directory lies, checked against the file.
struct ZipDirectoryPlace {
    // The central directory is never buffered beyond this.
    static constexpr qint64 kMaxSize = qint64(512) << 20;

    qint64 start = 0;  // file position of the first central record
    qint64 size = 0;
    qint64 entries = 0;
    // Bytes in front of the archive that its offsets do not count (a self-extracting stub
    // added without adjusting them): every stored offset is this much too small.
    qint64 shift = 0;

    // False with `error` for a split archive, a directory outside the file or overlapping the
    // end records, more entries than the directory can hold, or a directory over kMaxSize.
    static std::optional<ZipDirectoryPlace> of(const ZipEndRecord& end, QString* error);
};

}  // namespace vantrel
