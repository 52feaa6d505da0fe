/*
 * Reads and writes the download list file, and keeps job passwords in the secret store rather than
 * in the file. load() caps the file's size, moves an unreadable file aside, and hands the text to
 * read(). read() parses the objects one by one, keeps only TDClass jobs, renumbers duplicate
 * UniIDs, then fetches each job's password through loadSecrets. save() writes the text from
 * encode() atomically, and only on success calls storeSecrets, which writes changed passwords and
 * clears those of jobs no longer saved. stored_ is filled by loadSecrets and kept current by
 * storeSecrets; it records what the store holds, so a save writes only what changed.
 */
#include "engine/download_list_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <climits>

#include "common/ole_date.h"
#include "common/program_log.h"
#include "common/secret_store.h"
#include "common/settings_record.h"
#include "engine/download_job.h"
#include "engine/job_list.h"
#include "engine/new_stream.h"
#include "platform/atomic_file.h"
#include "platform/system_io.h"

namespace vantrel {

namespace {

// A job is dropped only when it is in the trash and keepInTrashDays have passed since DeletedTime.
// now and DeletedTime are OLE dates counted in days, so with 30 days a job deleted at 45000.0 is
// dropped from now = 45030.0 on.
bool keptOnSave(const TDClass& job, const DownloadListFile::SaveContext& context) {
    return !(job.Deleted && context.now - job.DeletedTime >= context.keepInTrashDays);
}

QString damagedCopyPath(const QString& path) {
    return path + QStringLiteral(".bad");
}

// A number no job has: above the highest while there is room, else the first free one.
int unusedID(QSet<int>& used, int& highest) {
    // Example: with highest 7 the result is 8 and highest becomes 8. Only once highest has reached
    // INT_MAX does it scan up from 1 for a number not in used. The id joins used, so a later call
    // in the same pass cannot return it again.
    int id = 1;
    if (highest < INT_MAX) {
        id = ++highest;
    } else {
        while (used.contains(id))
            ++id;
    }
    used.insert(id);
    return id;
}

// The identifier names the job's secret and its index file, so two jobs cannot share one: a
// later job with a number already read gets a new one. Returns the highest number (0 if none).
int renumberDuplicates(DownloadListFile::LoadResult& result) {
    QSet<int> used;
    int highest = 0;
    // The first pass gathers every number in the file, so a new number never collides with a job
    // further down the list.
    for (const auto& job : result.jobs) {
        used.insert(job->UniID);
        highest = std::max(highest, job->UniID);
    }
    QSet<int> seen;
    // Example: UniIDs 3, 5, 3 give highest 5, and the third job becomes 6.
    for (const auto& job : result.jobs) {
        if (!seen.contains(job->UniID)) {
            seen.insert(job->UniID);
            continue;
        }
        // This is checked before renumbering: a job that used the default name gets the default
        // for its new number, while an index file set by hand is left as it was.
        const bool defaultIndex = job->IndexFile == job->DefaultIndexFile();
        const int taken = job->UniID;
        job->UniID = unusedID(used, highest);
        seen.insert(job->UniID);
        if (defaultIndex) job->IndexFile = job->DefaultIndexFile();
        result.needsSave = true;
        result.warnings << QStringLiteral("UniID %1 appears twice; the second job is now %2")
                               .arg(taken)
                               .arg(job->UniID);
    }
    return highest;
}

// The file cannot be read, so the next save would replace it unseen: move it out of the way.
void moveAside(const QString& path, QStringList& warnings) {
    const QString aside = damagedCopyPath(path);
    // An older .bad copy is removed first, because QFile::rename does not overwrite an existing
    // file.
    QFile::remove(aside);
    if (QFile::rename(path, aside))
        warnings << QStringLiteral("the file was moved to %1").arg(aside);
    else
        warnings << QStringLiteral("the file could not be moved to %1").arg(aside);
}

}  // namespace

// Both values are read once, so file and store use one cutoff for the whole save.
DownloadListFile::SaveContext DownloadListFile::SaveContext::current() {
    return {oleNow(), CurrentSettings()->KeepInTrash};
}

DownloadListFile::DownloadListFile(SecretStore& secrets) : secrets_(secrets) {}

DownloadListFile::~DownloadListFile() = default;

// Example: job 12 gives the key job/12/Password.
QString DownloadListFile::SecretKey(int uniID) {
    return QStringLiteral("job/%1/Password").arg(uniID);
}

DownloadListFile::LoadResult DownloadListFile::load(const QString& path) {
    const QFileInfo info(path);
    BoundedFile file;
    // A path that exists but is a folder or another non-file is not read; it counts as unreadable
    // and is moved aside too.
    if (info.exists() && !info.isFile()) {
        file.error = QStringLiteral("not a regular file");
    } else {
        file = readFileBounded(path, kMaxFileBytes);
        // A missing file returns an empty list with status kMissing, and nothing is logged.
        if (file.status == BoundedFile::Status::kMissing) {
            LoadResult missing;
            missing.status = LoadResult::Status::kMissing;
            return missing;
        }
        if (file.status == BoundedFile::Status::kTooLarge)
            file.error = QStringLiteral("larger than %1 bytes").arg(kMaxFileBytes);
    }

    LoadResult result;
    // Unreadable covers a non-regular path, the size cap and any read error; the result then holds
    // no jobs.
    if (file.status != BoundedFile::Status::kRead) {
        result.status = LoadResult::Status::kUnreadable;
        result.warnings << QStringLiteral("cannot be read: ") + file.error;
        moveAside(path, result.warnings);
    } else {
        result = read(file.contents);
        // The next save would write the list without the skipped objects. The original bytes are
        // therefore copied to the .bad path with owner-only permissions, and the file itself stays
        // where it is.
        if (result.skippedObjects > 0) {
            const QString copy = damagedCopyPath(path);
            result.warnings << (writeFileAtomically(copy, file.contents, 0600)
                                    ? QStringLiteral("the file as it was is kept in %1")
                                    : QStringLiteral("the file could not be kept in %1"))
                                   .arg(copy);
        }
    }
    // Warnings from read() and from both branches go to the log, each prefixed with the path.
    for (const QString& warning : std::as_const(result.warnings))
        WriteProgramLog(path + QStringLiteral(": ") + warning);
    return result;
}

DownloadListFile::LoadResult DownloadListFile::read(const QByteArray& text) {
    LoadResult result;
    TNewStream stream(text);
    // number counts objects from 1 for the warning text. A failed object is counted, and reading
    // goes on with the next one.
    for (int number = 1; !stream.Eof(); ++number) {
        std::unique_ptr<TClass> object = stream.ReadObject();
        if (!object) {
            ++result.skippedObjects;
            result.warnings
                << QStringLiteral("object %1 skipped: %2").arg(number).arg(stream.ObjectError());
            continue;
        }
        // Objects of other kinds have no place in the download list.
        if (auto* job = dynamic_cast<TDClass*>(object.get())) {
            // Ownership is released only after the cast succeeds, so result.jobs takes each job
            // and any other object is freed at the end of the iteration.
            object.release();
            result.jobs.emplace_back(job);
        }
    }

    // The numbers are recorded as read, before renumbering. Passwords sit in the store under these
    // numbers, and loadSecrets needs the old number to find a renumbered job's password.
    std::vector<int> idsInFile;
    for (const auto& job : result.jobs)
        idsInFile.push_back(job->UniID);
    result.highestUniID = renumberDuplicates(result);
    loadSecrets(result, idsInFile);

    for (const auto& job : result.jobs) {
        if (job->IndexFile.isEmpty()) {
            job->IndexFile = job->DefaultIndexFile();
            job->Completed = false;
        }
    }
    return result;
}

void DownloadListFile::loadSecrets(LoadResult& result, const std::vector<int>& idsInFile) {
    // stored_ is reset so that it reflects only the jobs of this load.
    stored_.clear();
    for (size_t i = 0; i < result.jobs.size(); ++i) {
        TDClass& job = *result.jobs[i];
        const QString key = SecretKey(job.UniID);
        if (!job.Password.isEmpty()) {
            // Written by an older version in the clear: into the store, and out of the file at
            // the next save.
            result.needsSave = true;
            // Only a successful write enters stored_. After a failure storeSecrets sees a
            // difference and writes the password again at the next save.
            if (secrets_.write(key, job.Password))
                stored_.insert(job.UniID, job.Password);
            else
                result.warnings << QStringLiteral("job %1: the secret store refused the password")
                                       .arg(job.UniID);
            continue;
        }
        // The lookup uses the number from the file, so a renumbered job still finds its own
        // password. A missing entry gives an empty password.
        job.Password = secrets_.read(SecretKey(idsInFile[i])).value_or(QString());
        // A renumbered job's password is stored under its new number at the next save.
        if (idsInFile[i] == job.UniID) stored_.insert(job.UniID, job.Password);
    }
}

QByteArray DownloadListFile::encode(const TPrjItems& jobs, const SaveContext& context) {
    TNewStream stream(TAnStream::Mode::kCreate);
    stream.WriteCount(0);
    for (int i = 0; i < jobs.Count(); ++i) {
        const TDClass& job = *jobs.Get(i);
        // The same test as storeSecrets, so the file and the store agree on which jobs remain.
        if (keptOnSave(job, context)) stream.WriteObject(job);
    }
    return stream.Text();
}

bool DownloadListFile::save(const QString& path, const TPrjItems& jobs, const SaveContext& context,
                            QString* error) {
    QString reason;
    // storeSecrets runs only after the file has been replaced. A failed write is logged, and its
    // reason is returned through error when one is given.
    if (!writeFileAtomically(path, encode(jobs, context), 0600, &reason)) {
        WriteProgramLog(QStringLiteral("The download list was not saved: ") + reason);
        if (error) *error = reason;
        return false;
    }
    storeSecrets(jobs, context);
    return true;
}

void DownloadListFile::storeSecrets(const TPrjItems& jobs, const SaveContext& context) {
    QSet<int> saved;
    for (int i = 0; i < jobs.Count(); ++i) {
        const TDClass& job = *jobs.Get(i);
        // A job left out of the file is not added to saved, so the loop below clears its password.
        if (!keptOnSave(job, context)) continue;
        saved.insert(job.UniID);
        const auto known = stored_.constFind(job.UniID);
        // A job is written only when its password differs from what stored_ holds. A job with no
        // entry is written even with an empty password, and is then recorded.
        if (known != stored_.cend() && *known == job.Password) continue;
        if (secrets_.write(SecretKey(job.UniID), job.Password))
            stored_.insert(job.UniID, job.Password);
        else
            WriteProgramLog(
                QStringLiteral("The secret store refused the password of job %1").arg(job.UniID));
    }
    // Jobs that left the list take their passwords with them.
    for (auto it = stored_.begin(); it != stored_.end();) {
        if (saved.contains(it.key())) {
            ++it;
            continue;
        }
        // Clearing means writing an empty password. An entry that is already empty needs no write
        // and is simply dropped.
        if (!it->isEmpty() && !secrets_.write(SecretKey(it.key()), QString())) {
            ++it;  // tried again at the next save
            continue;
        }
        it = stored_.erase(it);
    }
}

}  // namespace vantrel
