/*
 * Works out which remote byte ranges and which written bytes make up a smaller archive of the
 * picked entries. For ZIP the picked entries are packed together from archiveStart in archive
 * order, and a new directory is built for their new offsets. For RAR every block is kept except
 * the file blocks not picked.
 */
#include "archive/archive_selection.h"

#include <QSet>
#include <algorithm>

#include "archive/zip_rebuild.h"

namespace vantrel {

qint64 ArchiveSelection::rangesLength() const {
    qint64 total = 0;
    for (const ByteRange& range : ranges)
        total += range.length;
    return total;
}

std::optional<ArchiveSelection> ArchiveSelection::forZip(const ZipDirectory& directory,
                                                         const QList<qsizetype>& picked,
                                                         const QByteArray& comment,
                                                         qint64 archiveStart, QString* error) {
    QList<qsizetype> order;
    // Duplicate and out-of-range indexes are dropped, and the rest are sorted by where their
    // entries lie in the archive.
    for (qsizetype index : QSet<qsizetype>(picked.begin(), picked.end()))
        if (index >= 0 && index < directory.entries.size()) order.append(index);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return directory.entries[a].entry.position < directory.entries[b].entry.position;
    });

    ArchiveSelection selection;
    QList<ZipRebuild::Placed> placed;
    qint64 at = archiveStart;
    for (qsizetype index : order) {
        const ZipCentralEntry& central = directory.entries[index];
        selection.ranges.append({central.entry.position, central.entry.length});
        // Entries at 100 (40 bytes) and 500 (100 bytes), with archiveStart 0, land at 0 and 40,
        // leaving at = 140 and pickedTotal 140.
        placed.append({&central, at});
        at += central.entry.length;
    }
    selection.pickedTotal = at - archiveStart;
    // The records in directory order, as the archive listed them.
    std::sort(placed.begin(), placed.end(),
              [&](const auto& a, const auto& b) { return a.entry < b.entry; });
    // The directory is built to start at `at`, just after the last entry; an empty result fails
    // the whole selection.
    auto tail = ZipRebuild::build(placed, at, comment, error);
    if (!tail) return std::nullopt;
    selection.tail = std::move(*tail);
    return selection;
}

ArchiveSelection ArchiveSelection::forRar(const QList<RarBlock>& blocks,
                                          const QList<qsizetype>& picked) {
    const QSet<qsizetype> chosen(picked.begin(), picked.end());
    ArchiveSelection selection;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const RarBlock& block = blocks[i];
        const bool file = block.type == RarBlock::kFile;
        // Blocks of any type but file are always kept; a folder's block is left out even when
        // picked.
        if (file && (block.entry.folder || !chosen.contains(i))) continue;
        selection.ranges.append({block.position, block.length()});
        if (file) selection.pickedTotal += block.dataSize;
    }
    return selection;
}

}  // namespace vantrel
