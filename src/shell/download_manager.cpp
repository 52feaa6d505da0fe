#include "shell/download_manager.h"

#include "common/program_log.h"
#include "common/settings_record.h"
#include "engine/download_job.h"

namespace vantrel {

DownloadManager::DownloadManager(QObject* parent)
    : QObject(parent), template_(std::make_unique<TDClass>()) {
    resetTemplate(*CurrentSettings());
    connect(&completion_, &CompletionRunner::jobChanged, this, &DownloadManager::jobChanged);
}

void DownloadManager::jobStopped(TDClass* job) {
    completion_.jobStopped(*job);
    emit jobChanged(job);
}

DownloadManager::~DownloadManager() {
    // Jobs are children of the manager; unlist them before QObject destroys them.
    while (jobs_.Count() > 0)
        jobs_.Delete(jobs_.Count() - 1);
}

void DownloadManager::resetTemplate(const TDataRec& settings) {
    TDClass& t = *template_;
    t.SetURL(settings.DefURL);
    t.Comment = settings.DefComment;
    t.FName = settings.DefFileName;
    t.FFolder = settings.DefFolder;
    t.Threads = settings.DefThreads;
    t.UserName = settings.DefUser;
    t.Password = settings.DefPassword;
    t.Referer = settings.DefReferer;
    t.RefererType = settings.DefRefererType;
    t.Category = settings.DefCategory;
    t.ViewMsg = settings.DefLogMessages;
    t.LogKinds = settings.DefLogKinds;
    t.BrowseIt = settings.BrowseArchives ? 1 : 0;
    t.SetPriority(settings.DefPriority);
    t.SetSchedule(settings.DefscEnable);
    t.SchedMode = settings.DefscMode;
    t.SchedTime = settings.DefscTime;
    t.SchedWeekday = settings.DefscWeekday;
    t.SchedDay = settings.DefscDay;
    t.SchedMonth = settings.DefscMonth;
}

TDClass* DownloadManager::createJob() {
    auto* job = new TDClass(this);
    job->Assign(*template_, false);

    TDataRec settings = *CurrentSettings();
    job->UniID = settings.MaxID;
    settings.MaxID = job->UniID + 1;
    PublishSettings(settings);
    job->IndexFile = job->DefaultIndexFile();

    connect(job, &TDClass::OnStart, this, &DownloadManager::jobChanged);
    connect(job, &TDClass::OnStop, this, &DownloadManager::jobStopped);
    return job;
}

void DownloadManager::listJob(TDClass* job) {
    if (CurrentSettings()->AddOnTop)
        jobs_.Insert(0, job);
    else
        jobs_.Add(job);
    WriteProgramLog(QStringLiteral("Download added: #%1 %2").arg(job->UniID).arg(job->FName));
    emit jobListed(job);
}

void DownloadManager::deleteJob(TDClass* job) {
    jobs_.Remove(job);
    emit jobUnlisted(job);
    // The request may come from one of the job's own signals.
    job->deleteLater();
}

}  // namespace vantrel
