#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

#include "archive/archive_selection.h"
#include "archive/rar_walk.h"
#include "archive/zip_directory.h"

namespace vantrel {

// What a preview learned of an archive: the files to show and everything a selection of them
// needs.
struct ArchiveListing {
    enum class Kind { kZip, kRar };

    Kind kind = Kind::kZip;
    qint64 remoteSize = -1;
    // Where the archive begins in the remote file, and the bytes before it (a stub), which a
    // selection keeps in front of the smaller archive.
    qint64 archiveStart = 0;
    QByteArray prefix;
    QByteArray comment;
    bool solid = false;
    ZipDirectory zip;
    QList<RarBlock> rarBlocks;

    // The files the listing shows (folders are left out), and for each the index of its
    // record in `zip.entries` or `rarBlocks`.
    QList<ArchiveEntry> files;
    QList<qsizetype> sources;

    // Fills `files` and `sources` from the directory or the blocks.
    void collectFiles();
    // The selection of the listed files `picked` (indexes into `files`).
    std::optional<ArchiveSelection> select(const QList<qsizetype>& picked, QString* error) const;
};

}  // namespace vantrel
