/*
 * Keeps the queue of waiting downloads as a list of jobs and mirrors each position into the job's
 * own priority as a negative number, so the list and the jobs always agree. ChangePriority takes
 * every menu command: it first drops schedules and makes the selected jobs startable, then either
 * takes them out of the queue, changes plain priorities, or moves them along the queue ladder.
 * Each reordering rewrites the priorities of the moved positions at once. The two convert methods
 * switch between priority mode and queue mode.
 */
#include "shell/download_queue.h"

#include <algorithm>

#include "engine/download_job.h"
#include "engine/job_list.h"

namespace vantrel {

namespace {

// These are the named levels besides Normal and Do Not Load, and kHigh is the upper bound of the
// clamp in changeByPriority.
constexpr int kHigh = 4;
constexpr int kMedium = 3;
constexpr int kLow = 1;

// A command changes what the user asked for: a schedule goes first.
void unschedule(TDClass& job) {
    if (!job.Schedule()) return;
    job.SetSchedule(false);
    job.SetPriority(Priority::kNormal);
}

// A job the user reorders may be started again, unless it is a paused job that ended by
// itself with nothing left for the writer.
void makeStartable(TDClass& job) {
    // A job whose HTTPWrk is above zero keeps its status untouched.
    if (job.HTTPWrk > 0) return;
    if (job.StatusKind == JobStatus::kEnded && job.Paused && job.PendingWrites == 0) return;
    job.StatusKind = JobStatus::kIdle;
    job.UpdateEligible();
}

}  // namespace

int DownloadQueue::position(const TDClass* job) const {
    // The index comes straight from the priority: -3 gives slot 2. A job whose negative priority
    // points past the end, or at a slot held by another job, counts as not queued.
    const int priority = job->DownloadPriority();
    if (priority >= 0) return -1;
    const int index = -priority - 1;
    return index < jobs_.size() && jobs_.at(index) == job ? index : -1;
}

void DownloadQueue::append(TDClass* job) {
    if (contains(job)) return;
    jobs_.append(job);
    // After the append, size() equals the job's 1-based place, so the third job gets -3.
    job->SetPriority(-size());
}

void DownloadQueue::remove(TDClass* job, int priority) {
    const int index = position(job);
    if (index < 0) return;
    jobs_.removeAt(index);
    job->SetPriority(priority);
    // Later jobs move up one slot, so only they are renumbered: removing slot 1 of four gives the
    // jobs in slots 2 and 3 the priorities -2 and -3.
    for (int i = index; i < size(); ++i)
        jobs_.at(i)->SetPriority(-(i + 1));
}

void DownloadQueue::clear(int priority) {
    // The list is taken out first, so the queue is already empty when the jobs get their new
    // priority.
    const QList<TDClass*> queued = std::exchange(jobs_, {});
    for (TDClass* job : queued)
        job->SetPriority(priority);
}

void DownloadQueue::rebuild(const TPrjItems& jobs) {
    jobs_.clear();
    for (int i = 0; i < jobs.Count(); ++i) {
        TDClass* job = jobs.Get(i);
        if (job->DownloadPriority() < 0) jobs_.append(job);
    }
    // Sorting negative priorities in descending order puts -1 before -2, and ties keep list order.
    // UpdateNumbers then closes the gaps: -1, -3, -7 become -1, -2, -3.
    std::stable_sort(jobs_.begin(), jobs_.end(), [](const TDClass* a, const TDClass* b) {
        return a->DownloadPriority() > b->DownloadPriority();
    });
    UpdateNumbers();
}

void DownloadQueue::UpdateNumbers() {
    for (int i = 0; i < size(); ++i)
        jobs_.at(i)->SetPriority(-(i + 1));
}

void DownloadQueue::ChangePriority(const QList<TDClass*>& selected, Command command, bool ctrl,
                                   bool queueMode) {
    for (TDClass* job : selected) {
        unschedule(*job);
        makeStartable(*job);
    }
    if (command == Command::kSetNormal || command == Command::kSetPaused) {
        const int priority =
            command == Command::kSetNormal ? Priority::kNormal : Priority::kDoNotLoad;
        for (TDClass* job : selected) {
            // remove does nothing for a job that is not queued, so the priority is set again below
            // for those jobs.
            remove(job, priority);
            job->SetPriority(priority);
        }
        return;
    }
    if (!queueMode) {
        for (TDClass* job : selected)
            changeByPriority(*job, command, ctrl);
        return;
    }
    if (command == Command::kIncrease) increaseInQueue(selected, ctrl);
    if (command == Command::kDecrease) decreaseInQueue(selected, ctrl);
}

void DownloadQueue::changeByPriority(TDClass& job, Command command, bool ctrl) {
    int priority = job.DownloadPriority();
    switch (command) {
        case Command::kHigh:
            priority = kHigh;
            break;
        case Command::kMedium:
            priority = kMedium;
            break;
        case Command::kNormal:
            priority = Priority::kNormal;
            break;
        case Command::kLow:
            priority = kLow;
            break;
        case Command::kDoNotLoad:
            priority = Priority::kDoNotLoad;
            break;
        case Command::kIncrease:
            priority = ctrl ? kHigh : priority + 1;
            break;
        case Command::kDecrease:
            priority = ctrl ? Priority::kNormal : priority - 1;
            break;
        default:
            break;
    }
    // Increase on a High job gives 5, which is clamped back to 4, and Decrease on Do Not Load
    // stays at the lower bound.
    job.SetPriority(std::clamp(priority, Priority::kDoNotLoad, kHigh));
}

// Do Not Load -> Normal -> the end of the queue -> ... -> the first in the queue.
void DownloadQueue::increaseInQueue(const QList<TDClass*>& selected, bool ctrl) {
    if (ctrl) {
        moveToTop(selected);
        return;
    }
    const QSet<TDClass*> chosen(selected.begin(), selected.end());
    // Queued ones swap with an unchosen one before them: a chosen block moves up as a whole,
    // and one at the top stays there.
    for (int i = 1; i < size(); ++i) {
        // With queue A B C and B and C chosen: i = 1 gives B A C, and i = 2 gives B C A.
        if (chosen.contains(jobs_.at(i)) && !chosen.contains(jobs_.at(i - 1))) {
            jobs_.swapItemsAt(i - 1, i);
            jobs_.at(i - 1)->SetPriority(-i);
            jobs_.at(i)->SetPriority(-(i + 1));
        }
    }
    // Unqueued jobs climb one rung: Do Not Load becomes Normal, and any other joins the end.
    for (TDClass* job : selected) {
        if (contains(job)) continue;
        if (job->DownloadPriority() == Priority::kDoNotLoad)
            job->SetPriority(Priority::kNormal);
        else
            append(job);
    }
}

// The first in the queue -> ... -> the end of the queue -> Normal -> Do Not Load.
void DownloadQueue::decreaseInQueue(const QList<TDClass*>& selected, bool ctrl) {
    const QSet<TDClass*> chosen(selected.begin(), selected.end());
    // Jobs that are out of the queue now go one step further only with the next command.
    QSet<TDClass*> leftQueue;
    if (ctrl) {
        for (TDClass* job : selected) {
            if (!contains(job)) continue;
            remove(job, Priority::kNormal);
            leftQueue << job;
        }
    } else {
        // Scanning from the end lets a chosen block at the end leave together. With A B C and B
        // and C chosen, C leaves, then B is last and leaves too.
        for (int i = size() - 1; i >= 0; --i) {
            TDClass* job = jobs_.at(i);
            if (!chosen.contains(job)) continue;
            if (i == size() - 1) {
                remove(job, Priority::kNormal);
                leftQueue << job;
            } else if (!chosen.contains(jobs_.at(i + 1))) {
                jobs_.swapItemsAt(i, i + 1);
                jobs_.at(i)->SetPriority(-(i + 1));
                jobs_.at(i + 1)->SetPriority(-(i + 2));
            }
        }
    }
    // Jobs that were outside the queue before this command drop from Normal to Do Not Load.
    for (TDClass* job : selected)
        if (!contains(job) && !leftQueue.contains(job)) job->SetPriority(Priority::kDoNotLoad);
}

void DownloadQueue::moveToTop(const QList<TDClass*>& selected) {
    // Queued ones keep their order among themselves; the others follow in the order given.
    const QSet<TDClass*> chosen(selected.begin(), selected.end());
    QList<TDClass*> top;
    QList<TDClass*> rest;
    for (TDClass* job : std::as_const(jobs_))
        (chosen.contains(job) ? top : rest) << job;
    QSet<TDClass*> placed(top.begin(), top.end());
    for (TDClass* job : selected) {
        if (placed.contains(job)) continue;
        placed << job;
        top << job;
    }
    // With queue A B C D and selection D, X, B, where X is unqueued, the result is B D X A C,
    // renumbered -1 to -5.
    jobs_ = top + rest;
    UpdateNumbers();
}

void DownloadQueue::convertPrioritiesToQueue(const TPrjItems& jobs) {
    // High jobs join before Medium ones, each in list order, and deleted jobs stay out.
    for (const int priority : {kHigh, kMedium}) {
        for (int i = 0; i < jobs.Count(); ++i) {
            TDClass* job = jobs.Get(i);
            if (!job->Deleted && job->DownloadPriority() == priority) append(job);
        }
    }
    for (int i = 0; i < jobs.Count(); ++i)
        if (jobs.Get(i)->DownloadPriority() == kLow) jobs.Get(i)->SetPriority(Priority::kNormal);
}

void DownloadQueue::convertQueueToPriorities() {
    const QList<TDClass*> queued = std::exchange(jobs_, {});
    for (TDClass* job : queued)
        job->SetPriority(job->Deleted ? Priority::kNormal : kHigh);
}

}  // namespace vantrel
