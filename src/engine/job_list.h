#pragma once

#include <QList>

namespace vantrel {

class TDClass;

// The process-wide list of download jobs, in display order. It does not own the jobs. It keeps
// how many listed jobs are eligible for the queue: a job's eligible bit counts only while it
// is listed, and every change of the bit moves this count.
class TPrjItems {
public:
    TPrjItems() = default;
    ~TPrjItems();
    TPrjItems(const TPrjItems&) = delete;
    TPrjItems& operator=(const TPrjItems&) = delete;

    void Add(TDClass* job);
    void Insert(int index, TDClass* job);
    // Takes the job out of the queue's count, then out of the list.
    void Delete(int index);
    // Returns the job's former index, or -1 when it was not listed.
    int Remove(TDClass* job);

    TDClass* Get(int index) const { return items_.at(index); }
    int Count() const { return static_cast<int>(items_.size()); }
    int IndexOf(const TDClass* job) const;

    // Listed jobs whose eligible bit is set.
    int EligibleCount() const { return eligibleCount_; }

private:
    friend class TDClass;

    void attach(TDClass* job);

    QList<TDClass*> items_;
    int eligibleCount_ = 0;
};

}  // namespace vantrel
