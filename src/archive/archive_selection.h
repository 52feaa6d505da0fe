#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "archive/archive_entry.h"
#include "archive/rar_walk.h"
#include "archive/zip_directory.h"

namespace vantrel {

// What a smaller archive of the picked files is made of: remote ranges laid one after another
// from the archive start, in archive order, then bytes the program writes itself (a ZIP's
// rebuilt directory).
struct ArchiveSelection {
    QList<ByteRange> ranges;
    QByteArray tail;
    // What a connection's share is counted from: the picked entries' lengths (ZIP) or packed
    // sizes (RAR).
    qint64 pickedTotal = 0;

    qint64 rangesLength() const;
    // The new file's length when the archive starts at `archiveStart`.
    qint64 fileLength(qint64 archiveStart) const {
        return archiveStart + rangesLength() + tail.size();
    }

    // The picked entries (indexes into the directory) with a directory that points each
    // central record to where its entry lands, whatever order the indexes come in.
    static std::optional<ArchiveSelection> forZip(const ZipDirectory& directory,
                                                  const QList<qsizetype>& picked,
                                                  const QByteArray& comment, qint64 archiveStart,
                                                  QString* error);
    // Every block but the file blocks not picked (indexes into the blocks).
    static ArchiveSelection forRar(const QList<RarBlock>& blocks, const QList<qsizetype>& picked);
};

}  // namespace vantrel
