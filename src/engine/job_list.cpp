/*
 * Keeps each job's list_ pointer and the list's eligible count in step. Every insertion goes
 * through Insert, which sets list_ before UpdateEligible(kOrdinary). Every removal goes through
 * Delete, which calls UpdateEligible(kRemove) before clearing list_.
 */
#include "engine/job_list.h"

#include "engine/download_job.h"

namespace vantrel {

TPrjItems::~TPrjItems() {
    // Jobs outlive the list only in tests; leave them unlisted rather than dangling.
    for (TDClass* job : std::as_const(items_))
        job->list_ = nullptr;
}

void TPrjItems::Add(TDClass* job) {
    Insert(Count(), job);
}

void TPrjItems::Insert(int index, TDClass* job) {
    items_.insert(index, job);
    attach(job);
}

void TPrjItems::attach(TDClass* job) {
    job->list_ = this;
    // list_ is set first, so the job is listed when it reports its eligible bit.
    job->UpdateEligible(EligibleReason::kOrdinary);
}

void TPrjItems::Delete(int index) {
    TDClass* job = items_.at(index);
    // This runs while list_ still points here, so the job's bit is taken out of this list's count.
    job->UpdateEligible(EligibleReason::kRemove);
    job->list_ = nullptr;
    items_.removeAt(index);
}

int TPrjItems::Remove(TDClass* job) {
    const int index = IndexOf(job);
    if (index >= 0) Delete(index);
    return index;
}

int TPrjItems::IndexOf(const TDClass* job) const {
    return static_cast<int>(items_.indexOf(const_cast<TDClass*>(job)));
}

}  // namespace vantrel
