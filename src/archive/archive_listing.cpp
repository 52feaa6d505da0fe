/*
 * Turns what a preview learned into the displayed file list, and maps the user's picks back to
 * records. collectFiles() must run after zip or rarBlocks is filled. select() then translates
 * indexes into files through sources and builds a ZIP or a RAR selection.
 */
#include "archive/archive_listing.h"

namespace vantrel {

void ArchiveListing::collectFiles() {
    files.clear();
    sources.clear();
    // Room is reserved for every record; folders and unlisted blocks can leave files shorter than
    // that.
    const qsizetype count = kind == Kind::kZip ? zip.entries.size() : rarBlocks.size();
    files.reserve(count);
    sources.reserve(count);
    if (kind == Kind::kZip) {
        for (qsizetype i = 0; i < zip.entries.size(); ++i) {
            if (zip.entries[i].entry.folder) continue;
            files.append(zip.entries[i].entry);
            sources.append(i);
        }
        return;
    }
    for (qsizetype i = 0; i < rarBlocks.size(); ++i) {
        if (!rarBlocks[i].isListedFile()) continue;
        files.append(rarBlocks[i].entry);
        sources.append(i);
    }
}

std::optional<ArchiveSelection> ArchiveListing::select(const QList<qsizetype>& picked,
                                                       QString* error) const {
    QList<qsizetype> indexes;
    // Picks outside files are skipped without an error, and duplicate picks are kept.
    for (qsizetype i : picked)
        if (i >= 0 && i < sources.size()) indexes.append(sources[i]);
    if (kind == Kind::kZip)
        return ArchiveSelection::forZip(zip, indexes, comment, archiveStart, error);
    return ArchiveSelection::forRar(rarBlocks, indexes);
}

}  // namespace vantrel
