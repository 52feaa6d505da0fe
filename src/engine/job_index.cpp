/*
 * Reads the index a job's unfinished download left, hands what it knows to the job, and writes the
 * FILE section that holds it. read() first looks for an index embedded at the end of the work
 * file. When there is none, it falls back to the separate index file and marks the result
 * external, which decides the sign of the section offsets and which path an error names. It then
 * reads Size and the task sections and moves the sections past pieces written after the index.
 * canResume() and belongsTo() only query the loaded index, applyTo() copies it into the job, and
 * writeJob() writes the FILE keys that read() and applyTo() read back.
 */
#include "engine/job_index.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <cerrno>

#include "common/letter_pair_codec.h"
#include "common/settings_record.h"
#include "engine/disk_writer.h"
#include "engine/download_job.h"
#include "engine/line_break_codec.h"
#include "engine/work_file_layout.h"
#include "platform/regular_file.h"
#include "platform/system_io.h"

namespace vantrel {

namespace {

constexpr QStringView kFile = TIndFile::kFileSection;

// Older indexes hid the login as letter pairs; letters below "A" are skipped.
std::pair<QString, QString> decodeLogin(const QString& pairs) {
    QString letters;
    for (const QChar c : pairs)
        if (c >= QLatin1Char('A')) letters += c;
    const QString login = QString::fromUtf8(decodeLetterPairs(letters));
    const qsizetype colon = login.indexOf(QLatin1Char(':'));
    return colon < 0 ? std::pair(login, QString())
                     : std::pair(login.left(colon), login.mid(colon + 1));
}

}  // namespace

JobIndex JobIndex::read(const TDClass& job) {
    JobIndex result;
    const QString path = job.WorkFilePath();
    const RegularFile opened = openRegularFile(path, O_RDONLY, Creation::kExisting);
    // A missing work file is not reported. Any other open failure is reported, but the separate
    // index file is still tried below.
    if (!opened.ok() && opened.error != ENOENT)
        result.problem = path + QStringLiteral(": ") + opened.reason;
    // The same machine since the index was written: what was written to the file is in it.
    const QString boot = DiskWriter::bootId();
    const auto sameBoot = [&boot](const TIndFile& saved) {
        // An empty boot id never matches, so an unknown boot always counts as a restart and only
        // data on disk is trusted.
        return !boot.isEmpty() && saved.ReadText(kFile, u"BootID") == boot;
    };
    TMapClass writtenSince;  // pieces recorded behind the index
    if (const UniqueFd fd(opened.fd); fd.valid()) {
        struct stat st {};
        // If the stat fails, the file is read as if it had size 0.
        if (::fstat(fd.get(), &st) != 0) st.st_size = 0;
        const auto readAt = WorkFileLayout::readerOf(fd.get());
        WorkFileLayout::EmbeddedIndex embedded =
            WorkFileLayout::readEmbeddedIndex(readAt, st.st_size);
        if (embedded.area.found()) {
            result.found = true;
            if (sameBoot(embedded.index))
                for (const auto& [first, end] : WorkFileLayout::readWrittenPieces(readAt, embedded))
                    writtenSince.Add(end - first, first);
            result.index = std::move(embedded.index);
        } else if (embedded.area.status != WorkFileLayout::AreaStatus::kNoTrailer) {
            result.problem = path + QStringLiteral(": ") + embedded.area.error;
        }
    }
    if (!result.found && !job.IndexFile.isEmpty() && QFile::exists(job.IndexFile)) {
        QString error;
        result.found = result.index.LoadFile(job.IndexFile, &error);
        result.external = result.found;
        if (!result.found) result.problem = error;
    }
    if (!result.found) return result;

    // If Size is missing it reads as -1, which readTaskSections and the check below treat as an
    // unknown length.
    result.size = result.index.ReadNumber(kFile, u"Size", -1);
    result.sections = readTaskSections(result.index, result.size, result.external, job.NamePrefix(),
                                       sameBoot(result.index));
    // writtenSince is empty unless the embedded index came from this boot.
    advanceOverWritten(result.sections, writtenSince, result.size);
    // Without a size (a download of unknown length) there is nothing to resume, and nothing
    // is damaged either.
    if (!result.sections.ok && result.size > 0)
        result.problem =
            (result.external ? job.IndexFile : path) + QStringLiteral(": ") + result.sections.error;
    return result;
}

bool JobIndex::canResume() const {
    return found && size > 0 && sections.ok && !index.ReadFlag(kFile, u"DoNotResume", false) &&
           index.ReadFlag(kFile, u"CanResume", false);
}

bool JobIndex::belongsTo(const TDClass& job) const {
    // Under any mode other than 2, every index is accepted. An index without UniID defaults to the
    // job's own id and so matches.
    return CurrentSettings()->OverwriteMode != 2 ||
           index.ReadNumber(kFile, u"UniID", job.UniID) == job.UniID;
}

void JobIndex::applyTo(TDClass& job, TMapClass& received) const {
    job.FileLength = size;
    job.flCanResume = index.ReadFlag(kFile, u"CanResume", false);
    // If ResumeSupport is missing it becomes 1 or 0 from the CanResume flag just read, so these
    // two lines must stay in this order.
    job.ResumeSupport =
        static_cast<int>(index.ReadNumber(kFile, u"ResumeSupport", job.flCanResume));
    job.BlockSize = index.ReadNumber(kFile, u"BlockSize", job.BlockSize);
    job.ClosedReget = index.ReadFlag(kFile, u"ClosedReget", job.ClosedReget);
    job.ElapsedTime = index.ReadDate(kFile, u"ElapsedTime", job.ElapsedTime);
    if (job.Referer.isEmpty()) job.Referer = index.ReadText(kFile, u"Referer");
    const QString cookie = index.ReadText(kFile, u"CustomCookie");
    // The cookie is stored as Base64 of UTF-8, the form writeJob writes.
    if (!cookie.isEmpty() && job.CustomCookie.isEmpty())
        job.CustomCookie = QString::fromUtf8(QByteArray::fromBase64(cookie.toLatin1()));
    const QString login = index.ReadText(kFile, u"FTPData");
    // The login is taken only when the job has neither a user name nor a password.
    if (!login.isEmpty() && job.UserName.isEmpty() && job.Password.isEmpty())
        std::tie(job.UserName, job.Password) = decodeLogin(login);
    received = sections.received;
    // The total is clamped to [0, size]: a received total of 1200 with a size of 1000 gives 1000,
    // and an unknown size gives 0.
    job.BytesRead = size > 0 ? std::clamp<qint64>(received.Total(), 0, size) : 0;
}

void JobIndex::writeJob(TIndFile& index, const TDClass& job, qint64 tasks) {
    index.WriteText(kFile, u"URL", job.URL());
    index.WriteNumber(kFile, u"AlternateIndex", job.AlternateIndex);
    if (!job.AlternateURLs.isEmpty())
        index.WriteText(kFile, u"AlternateURLs", encodeLineList(job.AlternateURLs));
    index.WriteText(kFile, u"Name", job.FName);
    index.WriteNumber(kFile, u"Size", job.FileLength);
    index.WriteNumber(kFile, u"BytesRead", job.BytesRead);
    index.WriteNumber(kFile, u"ChunkedBytes", 0);
    // When the index is not external, this count is the number of task sections readTaskSections
    // walks.
    index.WriteNumber(kFile, u"Tasks", tasks);
    index.WriteNumber(kFile, u"UniID", job.UniID);
    index.WriteFlag(kFile, u"CanResume", job.flCanResume);
    index.WriteNumber(kFile, u"ResumeSupport", job.ResumeSupport);
    index.WriteFlag(kFile, u"DoNotResume", job.NotResumable);
    index.WriteNumber(kFile, u"BlockSize", job.BlockSize);
    index.WriteNumber(kFile, u"Protocol", job.Protocol);
    index.WriteText(kFile, u"Referer", job.Referer);
    if (!job.CustomCookie.isEmpty())
        index.WriteText(kFile, u"CustomCookie",
                        QString::fromLatin1(job.CustomCookie.toUtf8().toBase64()));
    index.WriteFlag(kFile, u"ClosedReget", job.ClosedReget);
}

}  // namespace vantrel
