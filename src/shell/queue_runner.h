#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <functional>

#include "engine/completion_runner.h"

namespace vantrel {

class AddRoutineSeams;
class Clock;
class Confirmations;
class DialUpLink;
class DownloadQueue;
class ExternalDialer;
class TDClass;
class TPrjItems;
class UserInterface;

// Decides which downloads run: it starts the most urgent waiting job while fewer than
// MaximumActiveDownloads run, starts the next one when one stops, holds starts that wait for
// the dial-up connection (DialWaitList) or for the pause between downloads (NextStartTimes),
// and carries out the Start, Stop and Stop All commands.
//
// CurrentActivity counts the jobs that run: a job counts from its OnStart to its OnStop, so a
// start that fails at once is never counted and never uncounted. Starting the next job after
// a stop goes through the event loop: a job that stops inside its own Start (it could not
// open any connection) never nests one start inside another.
class QueueRunner : public QObject {
    Q_OBJECT

public:
    struct Services {
        TPrjItems& jobs;
        DownloadQueue& queue;
        Confirmations& confirmations;
        UserInterface* ui;  // null: messages go to the program log only
        Clock& clock;
        DialUpLink& dialUp;
        ExternalDialer& externalDialer;
        AddRoutineSeams* seams;  // null: no site limits
    };

    explicit QueueRunner(Services services, QObject* parent = nullptr);

    // Takes the job's start and stop events from now on.
    void watch(TDClass& job);
    // The rows as the user sees them: the scan for the next job looks there first. Without
    // it the list's own order is the order.
    void setShownOrder(std::function<QList<TDClass*>()> shown) { shown_ = std::move(shown); }

    // --- Starting ---------------------------------------------------------------------------
    // Starts the most urgent waiting job when the limits allow; whether it did.
    bool StartMostPriorityDownload();
    // Starts jobs until no more may start ("Start N priority Projects", "/start").
    int startAllowed();
    // Starts the job unless MaximumActiveDownloads run already or it must not be started.
    bool StartDClassIfPossible(TDClass* job);
    // Starts the job whatever runs already (the user's Start, a schedule). True when it runs
    // (or waits for the dial-up connection) afterwards.
    bool StartDClass(TDClass* job, bool byUser = false);

    // --- The user's commands ----------------------------------------------------------------
    // "Start": each job in turn, until one runs already or may not start.
    void startSelected(const QList<TDClass*>& jobs);
    // "Stop": the running ones stop as stopped by the user; waiting ones stop waiting.
    void stopSelected(const QList<TDClass*>& jobs);
    // "Stop All": everything stops, and nothing starts by itself until a job is started or
    // nothing has run for a second.
    void StopAll();

    // --- Once a second ----------------------------------------------------------------------
    void secondStep();

    // --- State ------------------------------------------------------------------------------
    int CurrentActivity() const { return static_cast<int>(running_.size()); }
    bool isCounted(const TDClass* job) const { return running_.contains(job); }
    bool StopStarting() const { return stopStarting_; }
    void setStopStarting(bool on) { stopStarting_ = on; }
    const QList<TDClass*>& DialWaitList() const { return dialWait_; }
    const QList<qint64>& NextStartTimes() const { return nextStarts_; }
    // Jobs that completed since the program started.
    int completedCount() const { return completed_; }
    // Whether every job that ran since the start ended complete in its last run.
    bool allCompleted() const { return unfinished_.isEmpty(); }
    // Nothing runs, and no start is due: no delayed start, no job waiting for the dial-up
    // connection, no start on its way through the event loop.
    bool idle() const;
    // The job no longer waits for the dial-up connection.
    void stopWaiting(TDClass* job) { dialWait_.removeOne(job); }
    // Forgets a job that leaves the list for good.
    void forget(TDClass* job);

    CompletionRunner& completion() { return completion_; }

signals:
    void jobChanged(vantrel::TDClass* job);
    // A run begins: its older log lines are forgotten.
    void runStarting(vantrel::TDClass* job);
    // JobStopped has done its work for the job.
    void jobStopped(vantrel::TDClass* job);
    // The last running job stopped and nothing else is due to start (the end of the queue).
    void queueDone(bool lastStoppedByUser);
    // A completed job goes to the Trash Can by itself (flDeleteWhenDone, Clear).
    void removeCompleted(vantrel::TDClass* job);
    // The queue's numbers changed after a job ended (the list re-sorts).
    void queueReordered();
    // The sound of an event: 1 started, 2 stopped, 3 complete, 4 error.
    void sound(int event);

private:
    void jobStarted(TDClass* job);
    void JobStopped(TDClass* job);
    // A job that may be started by the queue now.
    bool candidate(const TDClass* job) const;
    TDClass* mostUrgent() const;
    bool launch(TDClass* job);
    void restartComplete(TDClass* job);
    void postStartNext();
    void startNext();
    void StartWithDialing();
    void startDialWaiting();
    void checkQueueDone();
    void showStatus(const QString& text);

    Services s_;
    CompletionRunner completion_;
    std::function<QList<TDClass*>()> shown_;
    QSet<const TDClass*> running_;
    QList<TDClass*> dialWait_;
    QList<qint64> nextStarts_;  // monotonic milliseconds
    bool stopStarting_ = false;
    bool startNextPosted_ = false;
    bool stoppedSinceDone_ = false;
    bool lastStoppedByUser_ = false;
    int completed_ = 0;
    QSet<int> unfinished_;  // UniIDs
};

}  // namespace vantrel
