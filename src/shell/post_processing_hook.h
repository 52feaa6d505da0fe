#pragma once

#include <QHash>

namespace vantrel {

class TDClass;
class TextTaker;

// Runs post-processing on a job that has just finished, before it is completed: a page or a
// playlist that stands for another file starts the job again on that file, or has its links
// offered. Off while the setting DisablePostProcessing is on.
class PostProcessingHook {
public:
    explicit PostProcessingHook(TextTaker& taker) : taker_(taker) {}

    // True when the job was started again instead of being completed.
    bool operator()(TDClass& job);

private:
    void startAgain(TDClass& job);

    TextTaker& taker_;
    // How many times each job (by UniID) was started again.
    QHash<int, int> restarts_;
};

}  // namespace vantrel
