#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

#include "engine/job_list.h"
#include "engine/speed_limiter.h"
#include "shell/confirmations.h"
#include "shell/dial_up_link.h"
#include "shell/download_queue.h"
#include "shell/end_of_queue.h"
#include "shell/event_log.h"
#include "shell/external_dialer.h"
#include "shell/queue_runner.h"
#include "shell/save_deadline.h"
#include "shell/speed_history.h"
#include "shell/status_texts.h"
#include "shell/wall_minute.h"

namespace vantrel {

class AddRoutineSeams;
class Clock;
class DownloadListFile;
class FileOpener;
class SecretStore;
class SettingsStore;
class TDClass;
class UserInterface;
struct TDataRec;

// The core of the running program: it owns every download job, the list that orders them
// and the template of new downloads, keeps the list saved, and decides which jobs run and
// when. A window (or a headless front end) observes it through its signals and acts through
// its commands; it never holds engine state itself.
//
// What it runs: the queue (DownloadQueue, QueueRunner), the schedules, the hang-up and
// shut-down choices (EndOfQueue), the program's speed limit (a SpeedLimiter every running
// connection reads against), the speed monitor's figures and the event log (EventLog). A
// 250 ms tick drives them once started (start()): every tick checks the list's save, every
// second settles the speed limit and starts delayed downloads, every new minute of the wall
// clock starts the schedules that came due, and every few minutes freed memory goes back to
// the system.
//
// Everything runs in the thread of the event loop.
class DownloadManager : public QObject {
    Q_OBJECT

public:
    struct Services {
        UserInterface* ui = nullptr;        // none: every question takes its default answer
        Clock* clock = nullptr;             // none: the machine's
        SettingsStore* settings = nullptr;  // none: choices are not written at once
        AddRoutineSeams* seams = nullptr;   // none: no site limits
        DialUpLink* dialUp = nullptr;       // none: no dial-up connection to wait for
    };

    explicit DownloadManager(QObject* parent = nullptr);
    explicit DownloadManager(Services services, QObject* parent = nullptr);
    ~DownloadManager() override;

    // --- The jobs ---------------------------------------------------------------------------
    TPrjItems& jobs() { return jobs_; }
    const TPrjItems& jobs() const { return jobs_; }
    // The listed job with this number, or null.
    TDClass* jobById(int uniId) const { return byId_.value(uniId); }

    // How a finished file is opened when its download asks for it (OpenCompleteFile).
    void setFileOpener(const FileOpener* opener) { runner_.completion().setOpener(opener); }

    // The template's properties from the defaults for new downloads.
    void resetTemplate(const TDataRec& settings);
    // A job's properties from the defaults for new downloads, as the template has them.
    static void applyDefaults(TDClass& job, const TDataRec& settings);

    // A new job with the template's properties and the next free identifier; owned by the
    // manager but not listed yet.
    TDClass* createJob();
    // Lists the job at the top or the bottom (setting AddOnTop).
    void listJob(TDClass* job);
    // "Delete" of a job not in the Trash Can, once the user agreed: a running job stops
    // as an error stop, it leaves the queue and the dial-up wait, and it is marked Deleted.
    void moveToTrash(TDClass* job);
    // Removes the job from the list for good (its files are the caller's business); a
    // running job stops first.
    void removeForGood(TDClass* job);

    // Loads the saved list at `path` (the passwords come from `secrets`) and keeps it saved
    // after changes. Returns what the loader had to say.
    QStringList attachListFile(const QString& path, SecretStore& secrets);
    // Writes the list now; false (with the reason) when it could not be written.
    bool saveList(QString* error = nullptr);
    // Something of the list changed: it is saved a second after the last change, and no
    // later than ten seconds after the first one.
    void scheduleSave();

    // --- Running ----------------------------------------------------------------------------
    // Start-up is over: the tick begins, and with AutoContinue or "/start" every download
    // that may start starts.
    void start();
    // The tick: what the 250 ms timer runs (tests call it with their own clock).
    void tick();

    // Commands of the menus and the tool bar.
    bool StartMostPriorityDownload() { return runner_.StartMostPriorityDownload(); }
    int startAllowed() { return runner_.startAllowed(); }
    bool StartDClassIfPossible(TDClass* job) { return runner_.StartDClassIfPossible(job); }
    bool StartDClass(TDClass* job) { return runner_.StartDClass(job); }
    void startSelected(const QList<TDClass*>& jobs) { runner_.startSelected(jobs); }
    void stopSelected(const QList<TDClass*>& jobs) { runner_.stopSelected(jobs); }
    void StopAll() { runner_.StopAll(); }
    // Stops every job as the user does and calls `done` once none runs any more (each has
    // handed everything it received to the disk).
    void stopAllAndWait(std::function<void()> done);
    // AddToQueue: the job joins the end of the queue.
    void AddToQueue(TDClass* job);
    // The priority and queue commands on the selected jobs.
    void ChangePriority(const QList<TDClass*>& selected, DownloadQueue::Command command, bool ctrl);
    // Switches between priorities and the queue, converting one into the other.
    void setUseDownloadQueue(bool on);
    // The speed mode: 3 High, 2 Medium, 1 Low, 0 Background (saved at once).
    void setSpeedMode(int mode);
    // The rows in the order the user sees them; the queue scans them first.
    void setShownOrder(std::function<QList<TDClass*>()> shown) {
        runner_.setShownOrder(std::move(shown));
    }

    // --- What the views show ----------------------------------------------------------------
    const DownloadQueue& queue() const { return queue_; }
    int CurrentActivity() const { return runner_.CurrentActivity(); }
    // Jobs the queue may start ("To be started").
    int eligibleCount() const { return jobs_.EligibleCount(); }
    const QueueRunner& runner() const { return runner_; }
    EndOfQueue& endOfQueue() { return endOfQueue_; }
    EventLog& eventLog() { return eventLog_; }
    const SpeedLimiter& speedLimit() const { return limiter_; }
    const SpeedHistory& speedHistory() const { return speedHistory_; }
    // The speed a job's row shows: while the speed limit holds data back, the limit shared
    // by the running jobs; else the job's own.
    qint64 shownSpeed(const TDClass& job) const;
    // The status bar's panels for `shownRows` rows of `category` (empty: no category tree).
    StatusTexts::Panels statusPanels(int shownRows, const QString& category = {}) const;
    // The tray hint while downloads run; `speedLabel` is the window's "Current speed:".
    QString trayHint(const QString& speedLabel, int maxLength = 127) const;

    // Looks at every job that ends complete before it is completed (see CompletionRunner).
    void setPostProcessor(std::function<bool(TDClass&)> hook) {
        runner_.completion().setPostProcessor(std::move(hook));
    }

signals:
    void jobListed(vantrel::TDClass* job);
    void jobAboutToBeRemoved(vantrel::TDClass* job);
    // The job is out of the list; it is deleted when the event loop is free.
    void jobRemoved(vantrel::TDClass* job);
    // A job's fields changed (status, size, name, priority...).
    void jobChanged(vantrel::TDClass* job);
    void jobStarted(vantrel::TDClass* job);
    // A run ended and the queue has done its part (completion, the queue's order).
    void jobStopped(vantrel::TDClass* job);
    // Queue numbers or priorities changed: the list re-sorts (half a second after a job
    // ended, once for a burst).
    void queueReordered();
    // UpdateStatusPanel: the counts changed; `flags` (StatusTexts::PanelFlag) name panels
    // that stay as they are.
    void statusPanelsChanged(int flags);
    // Once a second while the program runs: the running rows, the tray and the speed
    // figures refresh.
    void secondPassed();
    // A column of the speed monitor closed (every SpeedInterval seconds).
    void speedColumnClosed(qint64 bytesPerSecond);
    // The date changed (the history panel refreshes at midnight).
    void dateChanged(const QDate& date);
    // Once a minute: time to see whether the update check is due.
    void updateCheckDue();
    // A sound event (SoundFiles::Event): 0 added, 1 started, 2 stopped, 3 complete, 4 error.
    void sound(int event);
    // The end of the queue or a set time asks to close the program or to shut down.
    void closeRequested(const vantrel::EndOfQueue::CloseRequest& request);

private:
    void watch(TDClass* job);
    void adoptLoadedJob(std::unique_ptr<TDClass> job);
    void indexJob(TDClass* job);
    // The identifier the next new job takes (MaxID of the settings) becomes at least `atLeast`.
    void raiseMaxId(int atLeast);
    void minuteStep(const WallMinuteTracker::Step& step);
    void startSchedules(const WallMinuteTracker::Step& step);
    void secondStep();
    void persist(std::initializer_list<QStringView> names);
    void UpdateStatusPanel(int flags = 0) { emit statusPanelsChanged(flags); }

    Clock& clock_;
    UserInterface* ui_;
    SettingsStore* store_;
    DialUpLink ownDialUp_;
    Confirmations confirmations_;
    ExternalDialer externalDialer_;
    TPrjItems jobs_;
    QHash<int, TDClass*> byId_;
    std::unique_ptr<TDClass> template_;
    DownloadQueue queue_;
    QueueRunner runner_;
    EndOfQueue endOfQueue_;
    SpeedLimiter limiter_;
    SpeedHistory speedHistory_;
    EventLog eventLog_;
    WallMinuteTracker minutes_;

    std::unique_ptr<DownloadListFile> listFile_;
    QString listPath_;
    SaveDeadline saveDeadline_;

    QTimer tickTimer_;
    QTimer reorderTimer_;  // tmDownloadQueue
    int ticks_ = 0;
    qint64 nextSecondMs_ = 0;
    qint64 nextMemoryReleaseMs_ = 0;
    bool started_ = false;
    std::function<void()> whenAllStopped_;
};

}  // namespace vantrel
