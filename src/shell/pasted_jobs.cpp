/*
 * Turns pasted text that begins with [object] into new downloads. Read parses each object into a
 * job made by create, discards jobs that fail, and gives the rest back the id and index file they
 * were created with. MakeSafe then puts each job in an existing folder, renames it away from names
 * in use and clears its progress. Each accepted job joins the list that later jobs are checked
 * against, and each result records whether its folder is one the user already chose.
 */
#include "shell/pasted_jobs.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "common/ole_date.h"
#include "common/safe_file_name.h"
#include "engine/an_stream.h"
#include "engine/download_job.h"
#include "shell/job_removal.h"

namespace vantrel {

namespace PastedJobs {

namespace {

QString withSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The folder as written, once "." and ".." are resolved; empty unless it is an absolute path
// of an existing folder.
QString existingFolder(const QString& folder) {
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) return {};
    const QFileInfo info(folder);
    if (!info.isDir()) return {};
    return withSlash(QDir::cleanPath(info.absoluteFilePath()));
}

bool takenByAnother(const TDClass& job, const QString& name,
                    const QList<const TDClass*>& others) {
    // A clash is another listed job with the same folder and name, or one whose work file path
    // equals this name plus this job's work-file extension.
    const QString target = job.FFolder + name;
    for (const TDClass* other : others) {
        if (other == &job) continue;
        const QString theirs = other->FFolder + other->FName;
        if (theirs == target || other->WorkFilePath() == target + job.WorkFileExtension)
            return true;
    }
    return false;
}

}  // namespace

bool IsJobText(QStringView text) {
    return text.startsWith(QLatin1String("[object]"), Qt::CaseInsensitive);
}

bool MakeSafe(TDClass& job, const Folders& folders, const QList<const TDClass*>& others) {
    const QString folder = existingFolder(job.FFolder);
    // A missing or relative folder falls back to the default folder.
    job.FFolder = folder.isEmpty() ? withSlash(folders.defaultFolder) : folder;
    QStringList chosen = folders.known;
    chosen << folders.defaultFolder;
    bool mayStart = false;
    // mayStart holds only when the cleaned folder equals one of the known folders or the default;
    // any other existing folder gives false.
    for (const QString& set : chosen)
        mayStart = mayStart || existingFolder(set) == job.FFolder;

    // An unusable name falls back to the safe form of DefaultName, then to download.dat.
    job.FName = safeFileName(job.FName, safeFileName(job.DefaultName, u"download.dat"));
    // A name in use, on disk or by a listed download, is not shared: the pasted download gets
    // a name of its own, so that two downloads never write into one work file.
    const auto taken = [&](const QString& name) {
        return job.NameTaken(name) || takenByAnother(job, name, others);
    };
    if (taken(job.FName)) {
        // The number goes before the last dot, so a.zip tries a(1).zip, then a(2).zip and so on. A
        // name with no dot, or with only a leading dot like .cfg, gets the number at its end.
        const qsizetype dot = job.FName.lastIndexOf(QLatin1Char('.'));
        const QString base = dot > 0 ? job.FName.left(dot) : job.FName;
        const QString extension = dot > 0 ? job.FName.mid(dot) : QString();
        QString name;
        for (int n = 1; name.isEmpty() || taken(name); ++n)
            name = base + QStringLiteral("(%1)").arg(n) + extension;
        job.FName = name;
    }
    job.flNameChanged = true;

    JobRemoval::resetProgress(job);
    job.StatusKind = JobStatus::kIdle;
    job.Deleted = false;
    job.DeletedTime = -1;
    job.flExitWhenDone = false;
    job.Added = oleFromDateTime(QDateTime::currentDateTime());
    return mayStart;
}

std::vector<Pasted> Read(const QString& text, const Folders& folders,
                         const QList<const TDClass*>& listed,
                         const std::function<TDClass*()>& create,
                         const std::function<void(TDClass*)>& discard) {
    std::vector<Pasted> pasted;
    if (!IsJobText(text)) return pasted;
    // Only the first kMaxTextBytes bytes of the UTF-8 text are parsed.
    TAnStream stream(text.toUtf8().left(kMaxTextBytes));
    QList<const TDClass*> others = listed;
    while (!stream.Eof()) {
        TDClass* job = create();
        const int id = job->UniID;
        const QString index = job->IndexFile;
        // A job that fails to read, or that reports an object error, goes to discard and is never
        // returned.
        if (!stream.ReadObject(*job) || !stream.ObjectError().isEmpty()) {
            discard(job);
            continue;
        }
        // A new download of this list, whatever the text said it was.
        job->UniID = id;
        job->IndexFile = index;
        const bool mayStart = MakeSafe(*job, folders, others);
        // Added to the list so that later jobs from the same text cannot take this job's name.
        others << job;
        pasted.push_back({job, mayStart});
    }
    return pasted;
}

}  // namespace PastedJobs

}  // namespace vantrel
