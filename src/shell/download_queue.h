#pragma once

#include <QList>
#include <QSet>

namespace vantrel {

class TDClass;
class TPrjItems;

// The order waiting downloads start in: either by priority (High 4 to Low 1, Do Not Load 0)
// or, in queue mode (UseDownloadQueue), by an explicit queue.
//
// A queued job's priority is minus its position counted from 1: the first has -1. The saved
// list thus keeps the queue, and whether a job is queued, and where, is known from the job
// alone. Every change keeps the numbers dense (UpdateNumbers).
class DownloadQueue {
public:
    // The commands of the Priority and Queue menus (ChangePriority).
    enum class Command {
        kHigh,
        kMedium,
        kNormal,
        kLow,
        kDoNotLoad,
        kIncrease,   // priority +1; in queue mode one step up the ladder
        kDecrease,   // priority -1; in queue mode one step down
        kSetNormal,  // priority 2, out of the queue
        kSetPaused,  // priority 0 (Do Not Load), out of the queue
    };

    const QList<TDClass*>& jobs() const { return jobs_; }
    int size() const { return static_cast<int>(jobs_.size()); }
    bool isEmpty() const { return jobs_.isEmpty(); }
    bool contains(const TDClass* job) const { return position(job) >= 0; }
    // 0 for the first; -1 when the job is not queued.
    int position(const TDClass* job) const;

    // AddToQueue: the job joins at the end.
    void append(TDClass* job);
    // Takes the job out; it gets `priority`.
    void remove(TDClass* job, int priority);
    // Empties the queue; every job that was queued gets `priority`.
    void clear(int priority);
    // The queue as the saved list left it: the jobs with a negative priority, by it.
    void rebuild(const TPrjItems& jobs);
    // Position i gets priority -(i + 1).
    void UpdateNumbers();

    // ChangePriority: applies a command to the selected jobs (in the order given). With
    // `ctrl`, Increase and Decrease go all the way: to High and Normal by priority; to the top
    // of the queue and out of it in queue mode.
    void ChangePriority(const QList<TDClass*>& selected, Command command, bool ctrl,
                        bool queueMode);

    // Switching the mode. To the queue: High jobs, then Medium jobs, join it in list order,
    // and Low becomes Normal. Back to priorities: every queued job becomes High.
    void convertPrioritiesToQueue(const TPrjItems& jobs);
    void convertQueueToPriorities();

private:
    void changeByPriority(TDClass& job, Command command, bool ctrl);
    void increaseInQueue(const QList<TDClass*>& selected, bool ctrl);
    void decreaseInQueue(const QList<TDClass*>& selected, bool ctrl);
    void moveToTop(const QList<TDClass*>& selected);

    QList<TDClass*> jobs_;
};

}  // namespace vantrel
