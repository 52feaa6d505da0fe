#pragma once

#include <QIcon>
#include <QPalette>

namespace vantrel {

class TDClass;

// The images of a row's first column: the state of the job and, beside it when there is
// room, its priority, its place in the queue or its schedule.
namespace StateImages {

enum class State {
    kNone,
    kDone,
    kScheduled,
    kRunning,          // a server that resumes
    kRunningNoResume,  // a server that does not, and a test
    kIncomplete,       // ended by itself with the file not complete
    kStopped,
};

enum class Second {
    kNone,
    kPriority,     // priority() 0 to 4
    kQueueNumber,  // queueNumber() 1 to 991
    kQueueMany,    // a place beyond 991
    kScheduleWaiting,
    kScheduleActive,
};

struct Images {
    State state = State::kNone;
    Second second = Second::kNone;
    int priority = 0;
    int queueNumber = 0;
    friend bool operator==(const Images&, const Images&) = default;
};

// The images of `job`; `queueMode` is UseDownloadQueue.
Images of(const TDClass& job, bool queueMode);

// The drawn images, at `size` logical pixels, in colours that read on `palette` (light or
// dark); every image is vector-drawn at the screen's pixel ratio.
QIcon stateIcon(State state, const QPalette& palette);
QIcon secondIcon(const Images& images, const QPalette& palette);

}  // namespace StateImages

}  // namespace vantrel
