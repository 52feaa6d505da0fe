#include "shell/download_manager.h"

#include "common/program_log.h"
#include "common/settings_record.h"
#include "engine/download_job.h"
#include "engine/download_list_file.h"
#include "engine/segment_controller.h"

namespace vantrel {

DownloadManager::DownloadManager(QObject* parent)
    : QObject(parent), template_(std::make_unique<TDClass>()) {
    resetTemplate(*CurrentSettings());
    connect(&completion_, &CompletionRunner::jobChanged, this, &DownloadManager::jobChanged);
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(1000);
    connect(&saveTimer_, &QTimer::timeout, this, [this] { saveList(); });
    for (auto signal : {&DownloadManager::jobListed, &DownloadManager::jobChanged})
        connect(this, signal, this, &DownloadManager::scheduleSave);
}

void DownloadManager::jobStopped(TDClass* job) {
    const bool completed = completion_.jobStopped(*job);
    emit jobChanged(job);
    if (completed) emit jobCompleted(job);
}

DownloadManager::~DownloadManager() = default;

void DownloadManager::resetTemplate(const TDataRec& settings) {
    applyDefaults(*template_, settings);
}

void DownloadManager::applyDefaults(TDClass& t, const TDataRec& settings) {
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
    job->UniID = CurrentSettings()->MaxID;
    raiseMaxId(job->UniID + 1);
    job->IndexFile = job->DefaultIndexFile();

    watch(job);
    return job;
}

void DownloadManager::watch(TDClass* job) {
    connect(job, &TDClass::OnStart, this, &DownloadManager::jobChanged);
    connect(job, &TDClass::OnStop, this, &DownloadManager::jobStopped);
}

QStringList DownloadManager::attachListFile(const QString& path, SecretStore& secrets) {
    listPath_ = path;
    listFile_ = std::make_unique<DownloadListFile>(secrets);
    DownloadListFile::LoadResult loaded = listFile_->load(path);
    for (std::unique_ptr<TDClass>& job : loaded.jobs)
        adoptLoadedJob(std::move(job));
    // The next new download gets a number no listed one has.
    raiseMaxId(loaded.highestUniID + 1);
    if (loaded.needsSave) scheduleSave();
    return loaded.warnings;
}

void DownloadManager::raiseMaxId(int atLeast) {
    TDataRec settings = *CurrentSettings();
    if (settings.MaxID >= atLeast) return;
    settings.MaxID = atLeast;
    PublishSettings(settings);
}

void DownloadManager::adoptLoadedJob(std::unique_ptr<TDClass> owned) {
    TDClass* job = owned.release();
    job->setParent(this);
    watch(job);
    job->controller().loadSavedProgress();
    jobs_.Add(job);
}

void DownloadManager::scheduleSave() {
    if (listFile_) saveTimer_.start();
}

bool DownloadManager::saveList(QString* error) {
    if (!listFile_) return true;
    saveTimer_.stop();
    QString reason;
    if (listFile_->save(listPath_, jobs_, DownloadListFile::SaveContext::current(), &reason))
        return true;
    WriteProgramLog(reason);
    if (error) *error = reason;
    return false;
}

void DownloadManager::listJob(TDClass* job) {
    if (CurrentSettings()->AddOnTop)
        jobs_.Insert(0, job);
    else
        jobs_.Add(job);
    WriteProgramLog(QStringLiteral("Download added: #%1 %2").arg(job->UniID).arg(job->FName));
    emit jobListed(job);
}

}  // namespace vantrel
