/*
 * Decides what Delete and Restart do, without touching the window. kindOf picks the kind of
 * Delete, question and restartQuestion give the prompt and its confirmation item, filesOf and
 * restartFiles list the files to remove, and deleteFiles removes them. The lists leave out a work
 * file that another listed job also uses. resetProgress clears a job's progress for a restart.
 */
#include "shell/job_removal.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/message_table.h"
#include "engine/download_job.h"
#include "engine/segment_controller.h"

namespace vantrel::JobRemoval {

namespace {

constexpr int kItemSingle = 1;
constexpr int kItemSeveral = 2;
constexpr int kItemRestartComplete = 4;
constexpr int kItemDeleteFromDisk = 5;

bool sharedWithOther(const QString& path, const TDClass& job, const QList<const TDClass*>& others) {
    return std::any_of(others.begin(), others.end(), [&](const TDClass* other) {
        // The job itself is excluded by its address, so callers may pass the full job list,
        // including the job.
        return other != &job && other->WorkFilePath() == path;
    });
}

}  // namespace

Kind kindOf(const QList<const TDClass*>& selected, bool shift) {
    if (shift) return Kind::kWithFiles;
    // An empty selection counts as not in the Trash and gives kToTrash. With Shift held, the Trash
    // state is never looked at.
    const bool allInTrash =
        !selected.isEmpty() && std::all_of(selected.begin(), selected.end(),
                                           [](const TDClass* job) { return job->Deleted; });
    return allInTrash ? Kind::kFromTrash : Kind::kToTrash;
}

Question question(Kind kind, const QList<const TDClass*>& selected, bool clear) {
    if (selected.isEmpty()) return {};
    const bool several = selected.size() > 1;
    switch (kind) {
        case Kind::kToTrash:
            // With Clear on and a single complete download, the question is empty, so the download
            // is moved without a prompt.
            if (!several && selected.first()->Completed && clear) return {};
            // Moving to the Trash adds message 371 below the main text, after a blank line.
            return {Msg(several ? 374 : 370) + QStringLiteral("\n\n") + Msg(371),
                    several ? kItemSeveral : kItemSingle};
        case Kind::kFromTrash:
            return {Msg(several ? 375 : 372), several ? kItemSeveral : kItemSingle};
        case Kind::kWithFiles:
            return {Msg(several ? 376 : 373), kItemDeleteFromDisk};
    }
    return {};
}

Files filesOf(const TDClass& job, Kind kind, const QList<const TDClass*>& others) {
    Files files;
    // Downloads moved to the Trash keep all their files.
    if (kind == Kind::kToTrash) return files;
    const QString work = job.WorkFilePath();
    // A complete download's work file is not listed here; its finished file is added below, and
    // only for kWithFiles.
    if (!job.Completed && !sharedWithOther(work, job, others)) files.paths << work;
    if (!job.IndexFile.isEmpty() && !sharedWithOther(job.IndexFile, job, others))
        files.paths << job.IndexFile;
    if (kind == Kind::kWithFiles && job.Completed) {
        files.paths << job.FFolder + job.FName;
        files.descriptionLine = true;
    }
    return files;
}

Question restartQuestion(const TDClass& job) {
    if (!job.Completed) return {};
    return {Msg(7) + QStringLiteral(" '") + job.FName + QStringLiteral("'?"), kItemRestartComplete};
}

QStringList restartFiles(const TDClass& job, const QList<const TDClass*>& others) {
    QStringList paths;
    const QString work = job.WorkFilePath();
    // Here the work file is listed whether or not the download is complete.
    if (!sharedWithOther(work, job, others)) paths << work;
    if (!job.IndexFile.isEmpty()) paths << job.IndexFile;
    if (job.Completed) paths << job.FFolder + job.FName;
    return paths;
}

void resetProgress(TDClass& job) {
    job.BytesRead = 0;
    job.RunBytes = 0;
    job.FileLength = -1;
    job.FullLength = -1;
    job.Completed = false;
    job.AverageSpeed = -1;
    job.ElapsedTime = 0;
    // The controller, when the job has one, is set back to zero received bytes.
    if (job.controllerIfAny()) job.controller().markReceived(0);
}

QStringList deleteFiles(const QStringList& paths) {
    QStringList failures;
    for (const QString& path : paths) {
        const QByteArray local = QFile::encodeName(path);
        // A file that is already gone (ENOENT) counts as deleted, so deleting twice reports no
        // failure.
        if (::unlink(local.constData()) == 0 || errno == ENOENT) continue;
        failures << path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    return failures;
}

}  // namespace vantrel::JobRemoval
