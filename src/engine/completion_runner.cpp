/*
 * Finishes a download once it stops. jobStopped adds the run's time, checks completeness and lets
 * JobCompletion rename or move the file. A rename that has to wait goes to renameLater_, which a
 * one-second timer ticks only while it holds work. Its outcomes come back by UniID and update the
 * matching job kept in waiting_.
 */
#include "engine/completion_runner.h"

#include "common/ole_date.h"
#include "common/settings_record.h"
#include "engine/completion_test.h"
#include "engine/download_job.h"
#include "engine/job_completion.h"
#include "engine/segment_controller.h"

namespace vantrel {

CompletionRunner::CompletionRunner(const FileOpener* opener, QObject* parent)
    : QObject(parent), opener_(opener), retryTimer_(new QTimer(this)) {
    retryTimer_->setInterval(1000);
    connect(retryTimer_, &QTimer::timeout, &renameLater_, &RenameLaterQueue::tick);
    connect(&renameLater_, &RenameLaterQueue::activeChanged, this, [this](bool active) {
        if (active)
            retryTimer_->start();
        else
            retryTimer_->stop();
    });
    // The job's FName becomes the part after the last '/': "/dl/a.zip" gives "a.zip", and a target
    // without '/' is taken whole.
    connect(&renameLater_, &RenameLaterQueue::renamed, this,
            [this](int uniId, const QString& target) {
                TDClass* job = waitingJob(uniId);
                if (!job) return;
                job->FName = target.mid(target.lastIndexOf(QLatin1Char('/')) + 1);
                emit jobChanged(job);
            });
    connect(&renameLater_, &RenameLaterQueue::gaveUp, this,
            [this](int uniId, const QString& work, const QString& target, const QString& reason) {
                TDClass* job = waitingJob(uniId);
                if (!job) return;
                // The data is still in the work file: the job is not done.
                job->Completed = false;
                job->StatusKind = JobStatus::kErrorStopped;
                job->ErrorText =
                    CompletionError{CompletionError::Step::kRename, work, target, reason}.text();
                emit jobChanged(job);
            });
}

// QPointer entries of deleted jobs read as null and are skipped.
TDClass* CompletionRunner::waitingJob(int uniId) const {
    for (const QPointer<TDClass>& job : waiting_)
        if (job && job->UniID == uniId) return job;
    return nullptr;
}

// Returns true when the job is done or its rename is queued; returns false when it is incomplete,
// taken by the post-processor, or failed.
bool CompletionRunner::jobStopped(TDClass& job) {
    // The time of this run counts towards the download's time.
    job.ElapsedTime = job.LastStartTime < 0 ? 0 : job.ElapsedTime + oleNow() - job.LastStartTime;
    job.Completed = JobIsComplete(job);
    if (!job.Completed) return false;
    if (postProcessor_ && postProcessor_(job)) return false;

    const auto settings = CurrentSettings();
    const CompletionRequest request =
        JobCompletion::requestFor(job, *settings, job.controller().compressed(), false);
    const CompletionOutcome outcome = JobCompletion(renameLater_, opener_).DClassComplete(request);
    switch (outcome.state) {
        case CompletionOutcome::State::kDone:
            job.FName = outcome.finalName;
            return true;
        case CompletionOutcome::State::kRenameQueued:
            // Pointers to deleted jobs are pruned before this job is added.
            waiting_.removeIf([](const QPointer<TDClass>& waiting) { return !waiting; });
            waiting_ << QPointer<TDClass>(&job);
            return true;
        case CompletionOutcome::State::kFailed:
            break;
    }
    // A failed completion leaves the job incomplete and stopped with the error text.
    job.Completed = false;
    job.StatusKind = JobStatus::kErrorStopped;
    job.ErrorText = outcome.error.text();
    return false;
}

}  // namespace vantrel
