#include "engine/job_completion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <cerrno>

#include "common/message_table.h"
#include "common/ole_date.h"
#include "common/program_log.h"
#include "common/safe_file_name.h"
#include "common/settings_record.h"
#include "engine/description_file.h"
#include "engine/download_job.h"
#include "engine/file_move.h"
#include "engine/file_opener.h"
#include "engine/gzip_file.h"
#include "engine/rename_later_queue.h"
#include "engine/unique_free_name.h"
#include "platform/regular_file.h"
#include "platform/system_io.h"
#include "protocols/protocol.h"

namespace vantrel {

namespace {

// A server clock that runs ahead gives dates in the future; a file from the future confuses
// every "newer than" comparison (make, backups, the history's order), so it gets the
// current time instead.
constexpr qint64 kFutureToleranceSecs = 24 * 60 * 60;

bool existsOrDangles(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Cuts the work file where its data ends (never makes it longer). A missing file is an
// error, except for an empty download, which never wrote one.
bool cutWorkFile(const QString& path, qint64 at, qint64 fileLength, QString* reason) {
    const RegularFile opened = openRegularFile(
        path, O_RDWR, fileLength == 0 ? Creation::kCreateWhenMissing : Creation::kExisting);
    const UniqueFd fd(opened.fd);
    if (!fd.valid()) {
        *reason = opened.reason;
        return false;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 ||
        (at >= 0 && at < st.st_size && ::ftruncate(fd.get(), at) != 0)) {
        *reason = systemErrorText(errno);
        return false;
    }
    return true;
}

qint64 unpackLimit(const QString& folder) {
    const qint64 available = QStorageInfo(folder).bytesAvailable();
    if (available < 0) return -1;
    return std::max<qint64>(0, available - JobCompletion::kUnpackDiskReserve);
}

QDateTime fileTimeFor(const CompletionRequest& request) {
    QDateTime now = QDateTime::currentDateTime();
    if (!request.fileDateFromServer || !(request.fileDateTime > 0)) return now;
    QDateTime server = dateTimeFromOle(request.fileDateTime);
    if (!server.isValid() || server > now.addSecs(kFutureToleranceSecs)) return now;
    return server;
}

CompletionOutcome failed(CompletionError::Step step, const QString& path, const QString& target,
                         const QString& reason) {
    CompletionOutcome outcome;
    outcome.state = CompletionOutcome::State::kFailed;
    outcome.error = CompletionError{step, path, target, reason};
    return outcome;
}

}  // namespace

QString CompletionError::text() const {
    switch (step) {
        case Step::kNone:
            return {};
        case Step::kCut:
        case Step::kUnpack:
            return Msg(67) + QStringLiteral(" '") + path + QStringLiteral("', ") + reason;
        case Step::kRename:
            return Msg(42) + QStringLiteral(" '") + path + QStringLiteral("' -> '") + target +
                   QStringLiteral("', ") + reason;
    }
    return {};
}

CompletionRequest JobCompletion::requestFor(const TDClass& job, const TDataRec& settings, bool gzip,
                                            bool previewMark) {
    CompletionRequest r;
    r.uniId = job.UniID;
    r.folder = job.FFolder;
    r.name = job.FName;
    r.workExtension = job.WorkFileExtension;
    // The job knows where its data ends. The index in the work file may be older than the
    // last bytes: a finished download saves none, and one of unknown size would be cut at
    // the end of its reservation.
    r.cutAt =
        isStreamingProtocol(job.Protocol) || job.FileLength < 0 ? job.BytesRead : job.FileLength;
    r.fileLength = job.FileLength;
    r.gzip = gzip;
    r.overwriteMode = settings.OverwriteMode;
    r.previewMark = previewMark;
    r.fileDateFromServer = settings.FileDateTimeFromServer;
    r.fileDateTime = job.FileDateTime;
    r.describe = settings.Descript && !job.flNoDescription;
    r.descriptionFileName = settings.DescrName;
    r.comment = job.Comment;
    r.url = job.URL();
    r.openWhenDone = settings.OpenCompleteFile > 0;
    r.openCommand = settings.OpenCommandLine;
    return r;
}

JobCompletion::JobCompletion(RenameLaterQueue& renameLater, const FileOpener* opener)
    : renameLater_(renameLater), opener_(opener) {}

CompletionOutcome JobCompletion::DClassComplete(const CompletionRequest& request) const {
    using Step = CompletionError::Step;
    const QString& folder = request.folder;
    const QString workPath = folder + request.name + request.workExtension;
    const QString target = folder + request.name;
    WriteProgramLog(request.name + QStringLiteral(" - DClassComplete begin"));

    // The name comes from outside (an address, a server's header): it must stay one name
    // inside the folder the user chose.
    if (!isSafeFileName(request.name) || !QFileInfo(folder).isAbsolute() ||
        !folder.endsWith(QLatin1Char('/')))
        return failed(Step::kRename, workPath, target, QStringLiteral("unsafe file name"));

    WriteProgramLog(QStringLiteral("Ok. Renaming and timing"));
    QString reason;
    if (!cutWorkFile(workPath, request.cutAt, request.fileLength, &reason)) {
        WriteProgramLog(QStringLiteral("Error cropping file"));
        return failed(Step::kCut, workPath, {}, reason);
    }
    // Unpacked beside it and swapped in only when whole: a broken stream leaves the packed
    // data where it was.
    if (request.gzip && !gunzipFile(workPath, workPath, unpackLimit(folder), &reason)) {
        WriteProgramLog(QStringLiteral("Error unpacking file ") + workPath + QStringLiteral(": ") +
                        reason);
        return failed(Step::kUnpack, workPath, {}, reason);
    }

    CompletionOutcome outcome;
    outcome.finalName = request.name;
    const QDateTime fileTime = fileTimeFor(request);
    QString finalPath = target;
    if (workPath != target) {
        const int mode = request.overwriteMode;
        const bool replace = (mode != 2 && mode != 3) || (mode == 2 && request.previewMark);
        if (!moveFile(workPath, target, replace, &reason)) {
            int attempt = 1;
            if (mode == 2 && existsOrDangles(target)) {
                attempt = 2;
                outcome.finalName = UniqueFreeName(folder, request.name, request.workExtension);
                finalPath = folder + outcome.finalName;
            }
            if (attempt == 1 || !moveFile(workPath, finalPath, false, &reason)) {
                WriteProgramLog(QStringLiteral("Error renaming file(%1) `").arg(attempt) +
                                workPath + QStringLiteral("' to '") + finalPath +
                                QStringLiteral("': ") + reason);
                renameLater_.enqueue({request.uniId, workPath, finalPath, fileTime});
                outcome.state = CompletionOutcome::State::kRenameQueued;
            }
        }
    }
    if (outcome.state == CompletionOutcome::State::kDone &&
        !setFileModificationTime(finalPath, fileTime, &reason))
        WriteProgramLog(QStringLiteral("Error setting the file time: ") + reason);

    WriteProgramLog(QStringLiteral("Ok. Description..."));
    // Only a file that is in place is described.
    if (request.describe && outcome.state == CompletionOutcome::State::kDone) {
        if (!isSafeFileName(request.descriptionFileName))
            outcome.descriptionError = QStringLiteral("unsafe description file name");
        else
            DescriptionFile::add(folder + request.descriptionFileName, outcome.finalName,
                                 request.comment, request.url, &outcome.descriptionError);
        if (!outcome.descriptionError.isEmpty())
            WriteProgramLog(QStringLiteral("AddToDescription: ") + outcome.descriptionError);
    }

    // A file still waiting for its name cannot be opened yet.
    if (request.openWhenDone && opener_ && outcome.state == CompletionOutcome::State::kDone) {
        WriteProgramLog(QStringLiteral("Open file."));
        opener_->open(request.openCommand, finalPath, &outcome.openError);
    }
    WriteProgramLog(request.name + QStringLiteral(" - DClassComplete end"));
    return outcome;
}

}  // namespace vantrel
