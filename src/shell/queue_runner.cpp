#include "shell/queue_runner.h"

#include <QFile>
#include <QFileInfo>

#include "common/message_table.h"
#include "common/program_log.h"
#include "common/settings_record.h"
#include "engine/download_job.h"
#include "engine/job_list.h"
#include "shell/add_routine_seams.h"
#include "shell/clock.h"
#include "shell/confirmations.h"
#include "shell/dial_up_link.h"
#include "shell/download_queue.h"
#include "shell/external_dialer.h"
#include "shell/user_interface.h"

namespace vantrel {

namespace {

constexpr qint64 kMsPerDay = 86400000;

bool dialling(const TDataRec& settings) {
    return settings.DialUp || settings.UseExternalDialer;
}

}  // namespace

QueueRunner::QueueRunner(Services services, QObject* parent) : QObject(parent), s_(services) {
    connect(&completion_, &CompletionRunner::jobChanged, this, &QueueRunner::jobChanged);
    connect(&s_.externalDialer, &ExternalDialer::waiting, this, [this](int seconds) {
        showStatus(MessageFill(21).s(QString::number(seconds)).text());
    });
    connect(&s_.externalDialer, &ExternalDialer::dialled, this, &QueueRunner::startDialWaiting);
}

void QueueRunner::watch(TDClass& job) {
    connect(&job, &TDClass::OnStart, this, &QueueRunner::jobStarted);
    connect(&job, &TDClass::OnStop, this, &QueueRunner::JobStopped);
}

void QueueRunner::showStatus(const QString& text) {
    if (s_.ui) s_.ui->showStatus(text);
}

// --- Starting -------------------------------------------------------------------------------

bool QueueRunner::candidate(const TDClass* job) const {
    if (job->Deleted || job->HTTPWrk > 0 || job->Running() || job->Schedule()) return false;
    // A completed job is never fetched again by the queue, whatever its priority (a list
    // kept with DontChangeDownloadQueue, or an older one, may give it any).
    if (job->Completed) return false;
    switch (job->StatusKind) {
        case JobStatus::kRunning:
        case JobStatus::kEnded:
        case JobStatus::kUserStopped:
        case JobStatus::kErrorStopped:
            return false;
        default:
            break;
    }
    const int priority = job->DownloadPriority();
    return priority != Priority::kDoNotLoad && priority != Priority::kScheduled &&
           !dialWait_.contains(job);
}

TDClass* QueueRunner::mostUrgent() const {
    if (CurrentSettings()->UseDownloadQueue) {
        for (TDClass* job : s_.queue.jobs())
            if (candidate(job)) return job;
    }
    // The highest positive priority; the first of equals in the order the user sees.
    TDClass* found = nullptr;
    const auto consider = [this, &found](TDClass* job) {
        if (job->DownloadPriority() <= 0 || !candidate(job)) return;
        if (!found || job->DownloadPriority() > found->DownloadPriority()) found = job;
    };
    if (shown_) {
        for (TDClass* job : shown_())
            consider(job);
        if (found) return found;
    }
    for (int i = 0; i < s_.jobs.Count(); ++i)
        consider(s_.jobs.Get(i));
    return found;
}

bool QueueRunner::StartMostPriorityDownload() {
    WriteProgramLog(QStringLiteral("StartMostPriorityDownload"));
    const auto settings = CurrentSettings();
    if (CurrentActivity() >= settings->MaximumActiveDownloads || stopStarting_) return false;
    if (dialling(*settings) && dialWait_.size() >= settings->MaximumActiveDownloads) return false;
    WriteProgramLog(QStringLiteral("Comparition..."));
    TDClass* job = mostUrgent();
    WriteProgramLog(QStringLiteral("Done."));
    const bool started = job && StartDClassIfPossible(job);
    WriteProgramLog(QStringLiteral("StartMost... end."));
    return started;
}

int QueueRunner::startAllowed() {
    int started = 0;
    while (StartMostPriorityDownload())
        ++started;
    return started;
}

bool QueueRunner::StartDClassIfPossible(TDClass* job) {
    if (CurrentActivity() >= CurrentSettings()->MaximumActiveDownloads) return false;
    if (job->Deleted || job->DownloadPriority() == Priority::kDoNotLoad) return false;
    return StartDClass(job);
}

bool QueueRunner::StartDClass(TDClass* job, bool byUser) {
    WriteProgramLog(QStringLiteral("StartDClass"));
    if (job->Deleted || job->HTTPWrk > 0 || job->Running()) return false;

    if (job->FileLength > 0 && job->BytesRead == job->FileLength) {
        // The whole file is there: fetch it again only when the user says so.
        const QPointer<TDClass> guarded(job);
        s_.confirmations.ask(
            {.text = Msg(92) + QStringLiteral(" '") + job->FName + QStringLiteral("'?"),
             .item = 4,
             .icon = Question::Icon::kWarning},
            [this, guarded](bool yes) {
                if (!yes || !guarded) return;
                restartComplete(guarded);
                StartDClass(guarded);
            });
        return job->HTTPWrk > 0;
    }
    if (s_.seams && !s_.seams->siteAllowsStart(*job)) {
        if (byUser && s_.ui) s_.ui->showMessage(MessageFill(342).s(job->FName).text());
        return false;
    }
    const auto settings = CurrentSettings();
    if (dialling(*settings)) {
        const bool up =
            settings->UseExternalDialer ? s_.externalDialer.connected() : s_.dialUp.connectionUp();
        if (!up) {
            if (!dialWait_.contains(job)) dialWait_ << job;
            QMetaObject::invokeMethod(this, &QueueRunner::StartWithDialing, Qt::QueuedConnection);
            return true;
        }
    }
    return launch(job);
}

void QueueRunner::restartComplete(TDClass* job) {
    job->FileLength = -1;
    job->FullLength = -1;
    job->BytesRead = 0;
    job->Completed = false;
    QFile::remove(job->IndexFile);
}

bool QueueRunner::launch(TDClass* job) {
    job->StatusText = Msg(14);
    emit runStarting(job);
    if (CurrentSettings()->EnableSounds) emit sound(1);
    stopStarting_ = false;
    job->Start();
    emit jobChanged(job);
    WriteProgramLog(QStringLiteral("StartDClass done"));
    return job->HTTPWrk > 0;
}

void QueueRunner::jobStarted(TDClass* job) {
    running_.insert(job);
    // A running job is no longer one "to be started".
    job->UpdateEligible();
    emit jobChanged(job);
}

// --- A job stopped --------------------------------------------------------------------------

void QueueRunner::JobStopped(TDClass* job) {
    const bool counted = running_.remove(job);
    if (!counted && job->StatusKind != JobStatus::kUserStopped) {
        // Stopped inside its Start, before any connection worked: an error stop, so that the
        // queue does not take it again at once and it does not show "Loading..." forever.
        job->StatusKind = JobStatus::kErrorStopped;
        if (job->ErrorText.isEmpty()) job->ErrorText = Msg(285);
        job->UpdateEligible();
    }
    const auto settings = CurrentSettings();

    const bool completed = completion_.jobStopped(*job);
    WriteProgramLog(QStringLiteral("Done file - ") + job->FName + QStringLiteral(" flComplete=") +
                    (completed ? u'1' : u'0'));
    if (job->BytesRead == 0) {
        const QFileInfo work(job->WorkFilePath());
        if (work.exists() && work.size() == 0) QFile::remove(work.filePath());
    }
    if (completed) {
        ++completed_;
        unfinished_.remove(job->UniID);
    } else {
        unfinished_.insert(job->UniID);
    }

    // Queue mode: the job leaves the queue; one that ended incomplete by itself goes to its
    // end for another turn later (not after a 404, a stop or an error).
    if (settings->UseDownloadQueue && !stopStarting_ && s_.queue.contains(job) &&
        !settings->DontChangeDownloadQueue) {
        s_.queue.remove(job, Priority::kNormal);
        const bool retry =
            !completed && !s_.queue.isEmpty() && job->StatusKind != JobStatus::kUserStopped &&
            job->StatusKind != JobStatus::kErrorStopped && job->LastHttpStatus != 404;
        if (retry) {
            job->StatusKind = JobStatus::kIdle;
            s_.queue.append(job);
        }
        emit queueReordered();
    }
    if (completed && !settings->DontChangeDownloadQueue && !s_.queue.contains(job))
        job->SetPriority(Priority::kNormal);
    emit jobChanged(job);

    if (settings->EnableSounds && !stopStarting_)
        emit sound(job->StatusKind == JobStatus::kErrorStopped ? 4 : completed ? 3 : 2);

    const bool stoppedByUser = job->StatusKind == JobStatus::kUserStopped;
    if (!stopStarting_ && settings->StartMostPriority) {
        if (settings->PauseBeforeNext && settings->PauseBeforeNextVal > 0)
            nextStarts_ << s_.clock.monotonicMs() +
                               static_cast<qint64>(settings->PauseBeforeNextVal * kMsPerDay);
        else
            postStartNext();
    }
    if (stopStarting_ && stoppedByUser) job->StatusKind = JobStatus::kIdle;
    job->UpdateEligible();
    WriteProgramLog(QStringLiteral("CurrentActivity = ") + QString::number(CurrentActivity()));

    emit jobStopped(job);
    if (completed && (job->flDeleteWhenDone || (settings->Clear && !job->Schedule()))) {
        s_.queue.remove(job, Priority::kNormal);
        emit removeCompleted(job);
    }

    stoppedSinceDone_ = true;
    lastStoppedByUser_ = stoppedByUser;
    checkQueueDone();
}

void QueueRunner::postStartNext() {
    if (startNextPosted_) return;
    startNextPosted_ = true;
    QMetaObject::invokeMethod(this, &QueueRunner::startNext, Qt::QueuedConnection);
}

void QueueRunner::startNext() {
    startNextPosted_ = false;
    startAllowed();
    checkQueueDone();
}

bool QueueRunner::idle() const {
    return CurrentActivity() == 0 && nextStarts_.isEmpty() && dialWait_.isEmpty() &&
           !startNextPosted_ && !s_.externalDialer.dialling();
}

void QueueRunner::checkQueueDone() {
    if (!stoppedSinceDone_ || !idle()) return;
    stoppedSinceDone_ = false;
    emit queueDone(lastStoppedByUser_);
}

// --- Dial-up --------------------------------------------------------------------------------

void QueueRunner::StartWithDialing() {
    if (dialWait_.isEmpty()) return;
    WriteProgramLog(QStringLiteral("StartWithDialing"));
    const auto settings = CurrentSettings();
    if (settings->UseExternalDialer) {
        if (s_.externalDialer.connected()) return startDialWaiting();
        if (s_.externalDialer.dialling()) return;
        showStatus(Msg(20));
        s_.externalDialer.dial(settings->ExtDialerDial, settings->ExtDialerInterval);
        return;
    }
    if (s_.dialUp.connectionUp()) return startDialWaiting();
    s_.dialUp.dial([this](bool up) {
        if (up) startDialWaiting();
    });
}

void QueueRunner::startDialWaiting() {
    const QList<TDClass*> waiting = std::exchange(dialWait_, {});
    for (TDClass* job : waiting)
        launch(job);
    checkQueueDone();
}

// --- Commands -------------------------------------------------------------------------------

void QueueRunner::startSelected(const QList<TDClass*>& jobs) {
    for (TDClass* job : jobs) {
        if (job->HTTPWrk > 0 || job->Running()) break;
        if (!StartDClass(job, true)) break;
    }
}

void QueueRunner::stopSelected(const QList<TDClass*>& jobs) {
    for (TDClass* job : jobs) {
        dialWait_.removeOne(job);
        if (!job->Running()) continue;
        job->StatusKind = JobStatus::kUserStopped;
        job->Stop();
    }
    checkQueueDone();
}

void QueueRunner::StopAll() {
    stopStarting_ = true;
    dialWait_.clear();
    nextStarts_.clear();
    for (int i = 0; i < s_.jobs.Count(); ++i) {
        TDClass* job = s_.jobs.Get(i);
        if (!job->Running()) continue;
        job->StatusKind = JobStatus::kUserStopped;
        job->Stop();
    }
}

// --- Once a second --------------------------------------------------------------------------

void QueueRunner::secondStep() {
    if (!dialWait_.isEmpty()) {
        const auto settings = CurrentSettings();
        const bool up =
            settings->UseExternalDialer ? s_.externalDialer.connected() : s_.dialUp.connectionUp();
        if (up) startDialWaiting();
    }
    if (!nextStarts_.isEmpty()) {
        const qint64 now = s_.clock.monotonicMs();
        const auto due = nextStarts_.removeIf([now](qint64 at) { return at <= now; });
        if (due > 0) {
            startAllowed();
            checkQueueDone();
        }
    }
    if (CurrentActivity() == 0) stopStarting_ = false;
}

void QueueRunner::forget(TDClass* job) {
    running_.remove(job);
    unfinished_.remove(job->UniID);
    dialWait_.removeOne(job);
}

}  // namespace vantrel
