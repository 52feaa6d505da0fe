#include "engine/single_download.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/message_table.h"
#include "common/safe_file_name.h"
#include "common/settings_record.h"
#include "engine/completion_runner.h"
#include "engine/download_job.h"
#include "engine/import_test.h"
#include "platform/user_folders.h"
#include "protocols/address_login.h"
#include "protocols/proposed_file_name.h"

namespace vantrel {

namespace {

bool exists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

}  // namespace

SingleDownload::SingleDownload(const Options& options, QObject* parent)
    : QObject(parent), job_(std::make_unique<TDClass>()) {
    const auto settings = CurrentSettings();
    TDClass& job = *job_;
    // A login given in the address is sent as the job's login; the address itself (the
    // referer, the log and the description line show it) carries none.
    const AddressLogin split = SplitLogin(options.url);
    job.SetURL(split.address);
    job.UserName = options.userName.isEmpty() ? split.userName : options.userName;
    job.Password = options.userName.isEmpty() ? split.password : options.password;
    job.UpdateProtocol();
    job.FFolder = UserFolders::withSlash(options.folder);
    job.flNameChanged = !options.name.isEmpty();
    job.FName = options.name.isEmpty() ? proposedFileName(split.address)
                                       : safeFileName(options.name, settings->DefFileName);
    job.DefaultName = job.FName;
    job.Threads = std::clamp(options.threads, 1, TDClass::kMaxThreads);
    job.RefererType = options.referer.isEmpty() ? 1 : 2;
    job.Referer = options.referer;
    job.ExtraHeaders = options.extraHeaders;
    job.SpeedLimit = options.speedLimit;
    job.Comment = split.address;
    // One job of its own: the same identifier every run, so its work file is its own.
    job.UniID = 0;
    job.IndexFile = job.DefaultIndexFile();
    continueExisting_ = options.continueExisting;
    connect(&job, &TDClass::OnStart, this, [this] { bytesAtStart_ = job_->BytesRead; });
    connect(&job, &TDClass::OnStop, this, &SingleDownload::onStopped);
}

SingleDownload::~SingleDownload() = default;

bool SingleDownload::start() {
    if (!QDir().mkpath(job_->FFolder)) {
        error_ = MessageFill(52).text() + QStringLiteral(" ") + job_->FFolder;
        return false;
    }
    // The name the address proposes may still change with the server's answer; only a file
    // of the name known now can be continued.
    if (continueExisting_ && exists(job_->FFolder + job_->FName) && !exists(job_->WorkFilePath())) {
        continueExisting();
        return true;
    }
    job_->Start();
    return true;
}

void SingleDownload::continueExisting() {
    job_->flNameChanged = true;
    importTest_ = std::make_unique<ImportTest>(*job_);
    const qint64 have = QFileInfo(job_->FFolder + job_->FName).size();
    connect(importTest_.get(), &ImportTest::finished, this,
            [this, have](ImportTest::Result result) { continued(result, have); });
    importTest_->start();
}

void SingleDownload::continued(ImportTest::Result result, qint64 have) {
    TDClass& job = *job_;
    switch (result) {
        case ImportTest::Result::kResumable:
            if (!importTest_->makeResumable()) return end(Result::kFailed, job.ErrorText);
            job.Start();
            return;
        case ImportTest::Result::kComplete:
            return end(Result::kComplete);
        case ImportTest::Result::kNoRanges:
            // The whole file, of the size the local one has: nothing is missing.
            if (job.FileLength == have) return end(Result::kComplete);
            return end(Result::kFailed,
                       job.FName + QStringLiteral(": the server does not continue files; "
                                                  "remove it to download it again"));
        case ImportTest::Result::kStopped:
            return end(Result::kStopped);
        case ImportTest::Result::kFailed:
            return end(Result::kFailed, job.ErrorText.isEmpty() ? Msg(279) : job.ErrorText);
    }
}

void SingleDownload::stop() {
    if (importTest_ && result_ == Result::kRunning && !job_->Running()) {
        importTest_->stop();
        return;
    }
    job_->StopByUser();
}

void SingleDownload::onStopped() {
    TDClass& job = *job_;
    if (bytesAtStart_ >= 0) received_ += std::max<qint64>(0, job.BytesRead - bytesAtStart_);
    bytesAtStart_ = -1;
    if (job.StatusKind == JobStatus::kUserStopped) {
        end(Result::kStopped);
    } else if (completion_.jobStopped(job) && completion_.renameLater().isEmpty()) {
        end(Result::kComplete);
    } else {
        // Without a window to wait in, a rename that has to wait is a failure now.
        end(Result::kFailed, job.ErrorText.isEmpty() ? Msg(285) : job.ErrorText);
    }
}

void SingleDownload::end(Result result, const QString& error) {
    result_ = result;
    error_ = error;
    emit finished();
}

QString SingleDownload::finishedPath() const {
    return job_->FFolder + job_->FName;
}

}  // namespace vantrel
