/*
 * Rewrites a job so that its next start fetches only the byte ranges a selection picked from a
 * remote archive. prepare plans connections through SelectionPlan, with the stub before the
 * archive first when the preview lacks it, merges them, and resets the job's length and resume
 * fields. It then writes a fresh index with one task section per connection and lays the bytes
 * already known into the work file. It syncs the file before removing the separate index file.
 */
#include "archive/selection_download.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>

#include "common/message_table.h"
#include "common/settings_record.h"
#include "engine/download_job.h"
#include "engine/index_file.h"
#include "engine/index_sections.h"
#include "engine/job_index.h"
#include "engine/work_file_layout.h"
#include "platform/regular_file.h"
#include "platform/system_io.h"

namespace vantrel {

bool SelectionDownload::prepare(TDClass& job, const ArchiveListing& listing,
                                const ArchiveSelection& selection, QString* error) {
    const auto settings = CurrentSettings();
    const qint64 start = listing.archiveStart;
    // Example: 1000 picked bytes over 3 threads give each connection a mean share of 333 bytes.
    const qint64 mean = SelectionPlan::mean(selection.pickedTotal, job.Threads);
    // The bytes before the archive come from the server unless the preview has them.
    QList<ByteRange> before;
    // A preview counts as the whole stub only when it holds exactly `start` bytes; any other size
    // fetches [0, start) anew, and the same test below decides whether the preview is written at
    // 0.
    if (start > 0 && listing.prefix.size() != start) before.append({0, start});
    const QList<PlannedConnection> planned =
        SelectionPlan::plan(before, selection.ranges, start, mean, settings->MinHelpSize);
    connections = SelectionPlan::merge(planned, mean, settings->MinHelpSize);
    merged = connections.size() < planned.size();

    job.FullLength = listing.remoteSize;
    job.FileLength = selection.fileLength(start);
    job.BrowseIt = BrowseState::kSelected;
    job.BytesRead = 0;
    job.flCanResume = true;
    job.ResumeSupport = 1;
    job.flStarted = true;
    job.NotResumable = false;

    TIndFile index;
    JobIndex::writeJob(index, job, connections.size());
    for (qsizetype k = 0; k < connections.size(); ++k) {
        const PlannedConnection& c = connections[k];
        writeTaskSection(index,
                         {job.NamePrefix() + QString::number(k), c.regetPos, c.regetTo, c.offset});
    }

    const QString path = job.WorkFilePath();
    const RegularFile opened = openRegularFile(path, O_WRONLY, Creation::kCreateWhenMissing, 0666);
    const UniqueFd fd(opened.fd);
    const QByteArray area = WorkFileLayout::encodeIndexArea(index.EmbeddedText(), job.FileLength,
                                                            WorkFileLayout::kAreaStep);
    const QByteArray& prefix = listing.prefix.size() == start ? listing.prefix : QByteArray();
    const qint64 tailAt = start + selection.rangesLength();
    // The file is emptied first so nothing of an earlier content stays. Then come the preview at
    // 0, the tail after the picked ranges (start plus their total length), and the index area at
    // FileLength; the connections' ranges stay as gaps to fill.
    const bool written =
        fd.valid() && ::ftruncate(fd.get(), 0) == 0 &&
        writeAllAt(fd.get(), prefix.constData(), prefix.size(), 0) &&
        writeAllAt(fd.get(), selection.tail.constData(), selection.tail.size(), tailAt) &&
        writeAllAt(fd.get(), area.constData(), area.size(), job.FileLength) &&
        ::fdatasync(fd.get()) == 0;
    if (!written) {
        const QString why = fd.valid() ? systemErrorText(errno) : opened.reason;
        *error = Msg(68) + QLatin1Char(' ') + path + QStringLiteral(", ") + why;
        return false;
    }
    // Removed only after fdatasync succeeded, so the index embedded in the work file is on disk
    // before the old one goes.
    if (!job.IndexFile.isEmpty()) QFile::remove(job.IndexFile);
    return true;
}

}  // namespace vantrel
