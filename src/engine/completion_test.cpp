#include "engine/completion_test.h"

#include "engine/download_job.h"
#include "engine/segment_controller.h"

namespace vantrel {

bool JobIsComplete(const TDClass& job) {
    if (job.StatusKind == JobStatus::kUserStopped || job.StatusKind == JobStatus::kErrorStopped)
        return false;
    if (job.FileLength >= 0) return job.BytesRead >= job.FileLength && job.LastHttpStatus < 300;
    const SegmentController* controller = job.controllerIfAny();
    return job.BytesRead > 0 && controller && controller->endedCleanly();
}

}  // namespace vantrel
