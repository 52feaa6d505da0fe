#include "engine/single_download.h"

#include <QDir>

#include "common/message_table.h"
#include "common/safe_file_name.h"
#include "common/settings_record.h"
#include "engine/completion_runner.h"
#include "engine/download_job.h"
#include "platform/user_folders.h"
#include "protocols/address_login.h"
#include "protocols/proposed_file_name.h"

namespace vantrel {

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
    job.RefererType = 1;
    job.Comment = split.address;
    // One job of its own: the same identifier every run, so its work file is its own.
    job.UniID = 0;
    job.IndexFile = job.DefaultIndexFile();
    connect(&job, &TDClass::OnStop, this, &SingleDownload::onStopped);
}

SingleDownload::~SingleDownload() = default;

bool SingleDownload::start() {
    if (!QDir().mkpath(job_->FFolder)) {
        error_ = MessageFill(52).text() + QStringLiteral(" ") + job_->FFolder;
        return false;
    }
    job_->Start();
    return true;
}

void SingleDownload::stop() {
    job_->StopByUser();
}

void SingleDownload::onStopped() {
    TDClass& job = *job_;
    if (job.StatusKind == JobStatus::kUserStopped) {
        result_ = Result::kStopped;
    } else if (completion_.jobStopped(job) && completion_.renameLater().isEmpty()) {
        result_ = Result::kComplete;
    } else {
        // Without a window to wait in, a rename that has to wait is a failure now.
        result_ = Result::kFailed;
        error_ = job.ErrorText.isEmpty() ? Msg(285) : job.ErrorText;
    }
    emit finished();
}

QString SingleDownload::finishedPath() const {
    return job_->FFolder + job_->FName;
}

}  // namespace vantrel
