#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "archive/dos_date_time.h"

namespace vantrel {

// One file or folder of an archive as the listing shows it, and where its bytes lie in the
// archive: [position, position + length) is everything that has to be fetched for it (a ZIP
// entry's local header, data and descriptor; a RAR file block's header and packed data).
struct ArchiveEntry {
    QString path;  // for display only: it is never used as a path on this machine
    qint64 size = 0;
    qint64 packed = 0;
    DosDateTime modified;
    // DOS attribute bits, or a Unix mode when `unixMode` (the archive was made on Unix).
    quint32 attributes = 0;
    bool unixMode = false;
    bool folder = false;
    qint64 position = 0;
    qint64 length = 0;
};

// A byte range of the remote file.
struct ByteRange {
    qint64 position = 0;
    qint64 length = 0;

    qint64 end() const { return position + length; }
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

}  // namespace vantrel
