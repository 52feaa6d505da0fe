/*
 * Owns the list of downloads and ties the queue runner, end-of-queue handling, speed limiter and
 * event log together around it. Jobs are made from a template holding the default settings, then
 * listed, indexed by UniID and watched. Jobs loaded from the list file are adopted and indexed the
 * same way. Signals from the runner drive the status panel, sounds, the Trash Can and the
 * end-of-queue actions, and any listing, change or stop of a job schedules a save. A 250 ms timer
 * drives all timing: the save deadline always, and after start() the minute steps, the
 * once-a-second step, update checks and memory release.
 */
#include "shell/download_manager.h"

#include "common/ole_date.h"
#include "common/program_log.h"
#include "common/settings_record.h"
#include "engine/download_job.h"
#include "engine/download_list_file.h"
#include "engine/segment_controller.h"
#include "shell/clock.h"
#include "shell/schedule_rules.h"
#include "shell/settings_store.h"
#include "shell/sound_files.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vantrel {

namespace {

// Every timed action below is checked only on this tick, so none fires more precisely than to
// within a quarter second.
constexpr int kTickMs = 250;
constexpr qint64 kSecondMs = 1000;
// The update check looks at its dates once a minute (every 240th tick).
constexpr int kTicksPerUpdateCheck = 240;
// The list re-sorts this long after a job ended (tmDownloadQueue).
constexpr int kReorderDelayMs = 500;
// Freed memory goes back to the system a second after the start (the list's load is over),
// then every 500 seconds (tmReleaseMemory).
constexpr qint64 kFirstMemoryReleaseMs = 1000;
constexpr qint64 kMemoryReleaseMs = 500000;

// malloc_trim hands freed heap pages back to the system. With other C libraries this does nothing.
void releaseFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// SpeedMode is clamped into the table. For example, a stored mode of 7 with a four-entry table
// reads entry 3.
qint64 speedTableLimit(const TDataRec& settings) {
    const int mode =
        std::clamp(settings.SpeedMode, 0, static_cast<int>(settings.spTable.size()) - 1);
    return settings.spTable[static_cast<size_t>(mode)];
}

}  // namespace

DownloadManager::DownloadManager(QObject* parent) : DownloadManager(Services{}, parent) {}

// Without a clock in services the machine's clock is used. The runner and the end of queue share
// the caller's dial-up link when one is given, otherwise the manager's own.
DownloadManager::DownloadManager(Services services, QObject* parent)
    : QObject(parent),
      clock_(services.clock ? *services.clock : Clock::system()),
      ui_(services.ui),
      store_(services.settings),
      confirmations_(services.ui),
      template_(std::make_unique<TDClass>()),
      runner_({.jobs = jobs_,
               .queue = queue_,
               .confirmations = confirmations_,
               .ui = services.ui,
               .clock = clock_,
               .dialUp = services.dialUp ? *services.dialUp : ownDialUp_,
               .externalDialer = externalDialer_,
               .seams = services.seams}),
      endOfQueue_(confirmations_, services.dialUp ? *services.dialUp : ownDialUp_, externalDialer_),
      limiter_([this] { return clock_.monotonicMs(); }),
      eventLog_([this](int uniId) { return jobById(uniId); }) {
    // The template takes the current defaults before any job can be made from it.
    resetTemplate(*CurrentSettings());

    connect(&runner_, &QueueRunner::jobChanged, this, &DownloadManager::jobChanged);
    // Each run is given the manager's one limiter, so every running job draws on the same limit.
    connect(&runner_, &QueueRunner::runStarting, this, [this](TDClass* job) {
        eventLog_.startRun(*job);
        job->controller().setSharedLimit(&limiter_);
    });
    connect(&runner_, &QueueRunner::jobStopped, this, [this](TDClass* job) {
        // A completed job flagged to exit when done asks the end of queue to act.
        if (job->Completed && job->flExitWhenDone) endOfQueue_.exitWhenDoneRequested();
        emit jobStopped(job);
        UpdateStatusPanel();
        // A pending stopAllAndWait callback fires once nothing is active and no listed job runs.
        // exchange clears it before the call, so it cannot fire twice.
        if (whenAllStopped_ && runner_.CurrentActivity() == 0) {
            bool anyRunning = false;
            for (int i = 0; i < jobs_.Count() && !anyRunning; ++i)
                anyRunning = jobs_.Get(i)->Running();
            if (!anyRunning) std::exchange(whenAllStopped_, nullptr)();
        }
    });
    connect(&runner_, &QueueRunner::queueDone, &endOfQueue_, &EndOfQueue::queueDone);
    connect(&runner_, &QueueRunner::removeCompleted, this, &DownloadManager::moveToTrash);
    connect(&runner_, &QueueRunner::sound, this, &DownloadManager::sound);
    reorderTimer_.setSingleShot(true);
    reorderTimer_.setInterval(kReorderDelayMs);
    connect(&reorderTimer_, &QTimer::timeout, this, &DownloadManager::queueReordered);
    // Each reorder restarts the single-shot timer, so a burst of reorders yields one
    // queueReordered 500 ms after the last.
    connect(&runner_, &QueueRunner::queueReordered, &reorderTimer_, qOverload<>(&QTimer::start));

    connect(&endOfQueue_, &EndOfQueue::stopAllRequested, this, &DownloadManager::StopAll);
    connect(&endOfQueue_, &EndOfQueue::stopStartingRequested, this,
            [this] { runner_.setStopStarting(true); });
    connect(&endOfQueue_, &EndOfQueue::closeRequested, this, &DownloadManager::closeRequested);
    // Each changed setting name is persisted by its own call.
    connect(&endOfQueue_, &EndOfQueue::settingsChanged, this, [this](const QStringList& names) {
        for (const QString& name : names)
            persist({name});
    });
    connect(&eventLog_, &EventLog::resumeSupportKnown, this, &DownloadManager::jobChanged);

    // Listing, changing or stopping any job pushes the save deadline. The tick writes the list
    // once the deadline is due.
    for (auto signal :
         {&DownloadManager::jobListed, &DownloadManager::jobChanged, &DownloadManager::jobStopped})
        connect(this, signal, this, &DownloadManager::scheduleSave);

    tickTimer_.setInterval(kTickMs);
    connect(&tickTimer_, &QTimer::timeout, this, &DownloadManager::tick);
    tickTimer_.start();
}

DownloadManager::~DownloadManager() = default;

// --- The jobs -------------------------------------------------------------------------------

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
    // A queue position belongs to the job that has it.
    if (job->DownloadPriority() < 0) job->SetPriority(Priority::kNormal);
    // The job takes MaxID, and MaxID is then raised past it. With MaxID 42, this job is #42 and
    // the next one will be #43.
    job->UniID = CurrentSettings()->MaxID;
    raiseMaxId(job->UniID + 1);
    job->IndexFile = job->DefaultIndexFile();
    watch(job);
    return job;
}

void DownloadManager::watch(TDClass* job) {
    runner_.watch(*job);
    eventLog_.watch(*job);
    connect(job, &TDClass::OnStart, this, [this](TDClass* started) {
        emit jobStarted(started);
        UpdateStatusPanel();
    });
}

void DownloadManager::indexJob(TDClass* job) {
    // byId_ is what jobById reads. listJob and adoptLoadedJob add to it, and removeForGood takes
    // the job out.
    byId_.insert(job->UniID, job);
}

void DownloadManager::listJob(TDClass* job) {
    if (CurrentSettings()->AddOnTop)
        jobs_.Insert(0, job);
    else
        jobs_.Add(job);
    indexJob(job);
    WriteProgramLog(QStringLiteral("Download added: #%1 %2").arg(job->UniID).arg(job->FName));
    // Before a start the queue may make at once, so "added" is heard before "started".
    if (CurrentSettings()->EnableSounds) emit sound(SoundFiles::kAdded);
    emit jobListed(job);
    UpdateStatusPanel();
}

// The job stays listed and indexed. A running job stops as an error stop, then the job leaves the
// queue, is marked deleted with the wall time, and is reported as changed.
void DownloadManager::moveToTrash(TDClass* job) {
    runner_.stopWaiting(job);
    if (job->Running()) {
        job->StatusKind = JobStatus::kErrorStopped;
        job->Stop();
    }
    queue_.remove(job, Priority::kNormal);
    job->Deleted = true;
    job->DeletedTime = oleFromDateTime(clock_.wallNow());
    job->UpdateEligible();
    emit jobChanged(job);
    UpdateStatusPanel();
}

void DownloadManager::removeForGood(TDClass* job) {
    // The single-shot connection calls this method again once the run stops, so removal itself
    // only ever happens on a job that is not running.
    if (job->Running()) {
        // Gone once its run has ended and the writer holds nothing of it any more.
        connect(
            job, &TDClass::OnStop, this, [this, job] { removeForGood(job); },
            Qt::SingleShotConnection);
        job->StatusKind = JobStatus::kErrorStopped;
        job->Stop();
        return;
    }
    // The runner, queue and event log drop the job first. jobAboutToBeRemoved comes while the job
    // is still listed, and deleteLater keeps the pointer valid for jobRemoved receivers.
    runner_.forget(job);
    queue_.remove(job, Priority::kNormal);
    eventLog_.forget(*job);
    emit jobAboutToBeRemoved(job);
    jobs_.Remove(job);
    byId_.remove(job->UniID);
    emit jobRemoved(job);
    job->deleteLater();
    scheduleSave();
    UpdateStatusPanel();
}

QStringList DownloadManager::attachListFile(const QString& path, SecretStore& secrets) {
    listPath_ = path;
    listFile_ = std::make_unique<DownloadListFile>(secrets);
    // With 57 as the highest listed UniID, MaxID becomes at least 58 after the jobs are adopted.
    DownloadListFile::LoadResult loaded = listFile_->load(path);
    for (std::unique_ptr<TDClass>& job : loaded.jobs)
        adoptLoadedJob(std::move(job));
    // The next new download gets a number no listed one has.
    raiseMaxId(loaded.highestUniID + 1);

    // The queue as the list left it; an installer may ask for priorities to become
    // positions once.
    const bool convert = store_ && store_->ReadSetting(u"NeedConvertPriority") == u"TRUE";
    // The queue is rebuilt from the listed jobs either way. Priorities become positions only in
    // queue mode and only when the installer flag reads TRUE.
    if (CurrentSettings()->UseDownloadQueue) {
        queue_.rebuild(jobs_);
        if (convert) queue_.convertPrioritiesToQueue(jobs_);
    } else {
        // Queue positions of a list kept in queue mode become priorities.
        queue_.rebuild(jobs_);
        queue_.convertQueueToPriorities();
    }
    // The flag is written back as FALSE so the conversion happens once, and the template returns
    // to normal priority.
    if (convert) {
        store_->WriteSetting(u"NeedConvertPriority", QStringLiteral("FALSE"));
        template_->SetPriority(Priority::kNormal);
    }
    if (loaded.needsSave || convert) scheduleSave();
    return loaded.warnings;
}

// MaxID only rises. Asking for a value at or below it changes and publishes nothing.
void DownloadManager::raiseMaxId(int atLeast) {
    TDataRec settings = *CurrentSettings();
    if (settings.MaxID >= atLeast) return;
    settings.MaxID = atLeast;
    PublishSettings(settings);
}

// Ownership moves from the unique_ptr to the manager as Qt parent. Saved progress is loaded before
// the job is listed. Unlike listJob, there is no sound, log line or jobListed signal.
void DownloadManager::adoptLoadedJob(std::unique_ptr<TDClass> owned) {
    TDClass* job = owned.release();
    job->setParent(this);
    watch(job);
    job->controller().loadSavedProgress();
    jobs_.Add(job);
    indexJob(job);
}

void DownloadManager::scheduleSave() {
    // Nothing is scheduled before a list file is attached.
    if (listFile_) saveDeadline_.changed(clock_.monotonicMs());
}

bool DownloadManager::saveList(QString* error) {
    if (!listFile_) return true;
    saveDeadline_.saved();
    QString reason;
    // A failed save is logged, and the reason is also handed to the caller when the caller passes
    // a string.
    if (listFile_->save(listPath_, jobs_, DownloadListFile::SaveContext::current(), &reason))
        return true;
    WriteProgramLog(reason);
    if (error) *error = reason;
    return false;
}

void DownloadManager::persist(std::initializer_list<QStringView> names) {
    // Without a settings store nothing is written. A failed write only reaches the program log.
    if (store_ && !store_->SaveSettingValues(*CurrentSettings(), names))
        WriteProgramLog(store_->error());
}

// --- Commands -------------------------------------------------------------------------------

void DownloadManager::AddToQueue(TDClass* job) {
    queue_.append(job);
    emit jobChanged(job);
    emit queueReordered();
}

void DownloadManager::ChangePriority(const QList<TDClass*>& selected,
                                     DownloadQueue::Command command, bool ctrl) {
    // Nothing changes in the Trash Can.
    QList<TDClass*> listed;
    // Jobs in the Trash Can are dropped before the queue sees them, and only the remaining ones
    // are reported as changed.
    for (TDClass* job : selected)
        if (!job->Deleted) listed << job;
    queue_.ChangePriority(listed, command, ctrl, CurrentSettings()->UseDownloadQueue);
    for (TDClass* job : std::as_const(listed))
        emit jobChanged(job);
    emit queueReordered();
    UpdateStatusPanel();
}

void DownloadManager::setUseDownloadQueue(bool on) {
    TDataRec settings = *CurrentSettings();
    // Asking for the mode already set does nothing. Otherwise the setting flips first, then
    // positions and priorities convert, and the template goes back to normal priority.
    if (settings.UseDownloadQueue == on) return;
    settings.UseDownloadQueue = on;
    PublishSettings(settings);
    if (on)
        queue_.convertPrioritiesToQueue(jobs_);
    else
        queue_.convertQueueToPriorities();
    template_->SetPriority(Priority::kNormal);
    persist({u"UseDownloadQueue"});
    scheduleSave();
    emit queueReordered();
    UpdateStatusPanel();
}

void DownloadManager::setSpeedMode(int mode) {
    TDataRec settings = *CurrentSettings();
    // Out-of-range modes are clamped, and the limiter takes the new limit at once instead of at
    // the next second.
    settings.SpeedMode = std::clamp(mode, 0, static_cast<int>(settings.spTable.size()) - 1);
    PublishSettings(settings);
    limiter_.setLimit(speedTableLimit(settings));
    persist({u"SpeedMode"});
}

// done replaces any earlier waiting callback. While a job still runs, it fires from the jobStopped
// handler. Otherwise it fires from a queued call, so never before this method returns.
void DownloadManager::stopAllAndWait(std::function<void()> done) {
    whenAllStopped_ = std::move(done);
    runner_.StopAll();
    for (int i = 0; i < jobs_.Count(); ++i)
        if (jobs_.Get(i)->Running()) return;
    // Nothing was running: done from the event loop, like after a stop.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (whenAllStopped_) std::exchange(whenAllStopped_, nullptr)();
        },
        Qt::QueuedConnection);
}

// --- The tick -------------------------------------------------------------------------------

void DownloadManager::start() {
    // For example, if started at monotonic 5000 ms, the first memory release is due at 6000 ms,
    // then every 500 s after that.
    started_ = true;
    nextMemoryReleaseMs_ = clock_.monotonicMs() + kFirstMemoryReleaseMs;
    limiter_.setLimit(speedTableLimit(*CurrentSettings()));
    const auto settings = CurrentSettings();
    // Downloads start at once only when AutoContinue or StartFlag is set.
    if (settings->AutoContinue || settings->StartFlag) runner_.startAllowed();
    UpdateStatusPanel();
}

void DownloadManager::tick() {
    const qint64 now = clock_.monotonicMs();
    // Saving runs even before start(), so a loaded or converted list is written without waiting
    // for the queue.
    if (saveDeadline_.due(now)) saveList();
    if (!started_) return;
    // ticks_ counts only after start(). Every 240th tick (60 s at 250 ms) emits updateCheckDue,
    // provided a check period is set.
    if (++ticks_ % kTicksPerUpdateCheck == 0 && CurrentSettings()->NVCheckPeriod > 0)
        emit updateCheckDue();
    // A step comes only when the wall minute has moved, and it spans the wall time from step.after
    // to step.upTo.
    if (const auto step = minutes_.advance(clock_.wallNow())) minuteStep(*step);
    if (now >= nextSecondMs_) {
        // Seconds are counted from the last one, not caught up after a stall.
        nextSecondMs_ = now + kSecondMs;
        secondStep();
    }
    if (now >= nextMemoryReleaseMs_) {
        nextMemoryReleaseMs_ = now + kMemoryReleaseMs;
        releaseFreeMemory();
    }
}

void DownloadManager::minuteStep(const WallMinuteTracker::Step& step) {
    // The date is logged and signalled only for steps that report a date change.
    if (step.dateChanged) {
        const QDate date = wallDate(step.upTo);
        WriteProgramLog(QStringLiteral("Date is: ") + date.toString(Qt::ISODate));
        emit dateChanged(date);
    }
    startSchedules(step);
    endOfQueue_.minutesPassed(step.after, step.upTo);
}

void DownloadManager::startSchedules(const WallMinuteTracker::Step& step) {
    const double now = oleFromDateTime(clock_.wallNow());
    // Starting may change the list (a job stopping at once): work on the jobs as they were.
    QList<TDClass*> scheduled;
    for (int i = 0; i < jobs_.Count(); ++i) {
        TDClass* job = jobs_.Get(i);
        // Only scheduled jobs that are not in the Trash Can and whose HTTPWrk is zero are
        // collected.
        if (job->Schedule() && !job->Deleted && job->HTTPWrk == 0) scheduled << job;
    }
    for (TDClass* job : std::as_const(scheduled)) {
        // Interval schedules are checked against the current wall time on every step, not against
        // the step's span.
        if (job->SchedMode == ScheduleMode::kInterval) {
            // Scheduled starts do not wait for a free place among the running downloads.
            if (intervalDue(*job, now)) runner_.StartDClass(job);
            continue;
        }
        // A due time at or before the step's start is skipped, so it does not fire again. A 09:00
        // start fires in a step from 08:59 to 09:02, but not in one from 09:00 to 09:01.
        const std::optional<ScheduleDue> due = lastScheduleDue(*job, step.upTo);
        if (!due || due->at <= step.after) continue;
        if (due->start) runner_.StartDClass(job);
        // A once-only schedule turns itself off when its due time passes, even when due->start is
        // false, and the job returns to normal priority.
        if (job->SchedMode == ScheduleMode::kOnce) {
            job->SetSchedule(false);
            job->SetPriority(Priority::kNormal);
            emit jobChanged(job);
        }
    }
}

void DownloadManager::secondStep() {
    runner_.secondStep();
    const auto settings = CurrentSettings();
    limiter_.setLimit(speedTableLimit(*settings));
    // The limiter is told whether anything runs. The byte count it returns feeds the speed
    // history, and a closed column emits the current speed.
    const qint64 bytes = limiter_.settle(runner_.CurrentActivity() > 0);
    if (speedHistory_.addSecond(bytes, settings->SpeedInterval))
        emit speedColumnClosed(speedHistory_.currentSpeed());
    emit secondPassed();
}

// --- What the views show --------------------------------------------------------------------

qint64 DownloadManager::shownSpeed(const TDClass& job) const {
    const int running = runner_.CurrentActivity();
    // While the limiter holds back, each counted running job shows an equal share: a limit of
    // 100000 over 4 running jobs shows 25000 each. Otherwise the controller's average is shown,
    // floored at zero, or 0 when there is no controller.
    if (limiter_.holdingBack() && running > 0 && runner_.isCounted(&job))
        return limiter_.limit() / running;
    const SegmentController* controller = job.controllerIfAny();
    return controller ? std::max<qint64>(controller->speed().average(), 0) : 0;
}

StatusTexts::Panels DownloadManager::statusPanels(int shownRows, const QString& category) const {
    // Jobs in the Trash Can are not counted among the listed ones.
    int notInTrash = 0;
    for (int i = 0; i < jobs_.Count(); ++i)
        if (!jobs_.Get(i)->Deleted) ++notInTrash;
    return StatusTexts::panels(shownRows, category, notInTrash, runner_.CurrentActivity(),
                               eligibleCount());
}

QString DownloadManager::trayHint(const QString& speedLabel, int maxLength) const {
    return StatusTexts::trayHint(speedLabel, speedHistory_.currentSpeed(),
                                 runner_.CurrentActivity(), eligibleCount(),
                                 runner_.completedCount(), maxLength);
}

}  // namespace vantrel
