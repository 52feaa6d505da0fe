#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace vantrel {

class TDClass;

// What the user changed in the properties dialog, compared with what it showed at first.
struct PropertyChanges {
    bool path = false;
    bool address = false;
    bool comment = false;
    bool referer = false;
    bool priority = false;
};

// The file move a changed target asks for: the completed file, or the work file of a
// download that has data.
struct TargetMove {
    QString from;
    QString to;
    QString newName;    // for message 58
    bool completed = false;
};

// The move that applying `edited` onto `listed` needs; nullopt when the target did not
// change or there is no file to move yet.
std::optional<TargetMove> plannedMove(const TDClass& edited, const TDClass& listed,
                                      const PropertyChanges& changes);

struct ApplyOutcome {
    // The new name of a move that was refused or failed (message 58); the job kept its file.
    std::optional<QString> refusedMove;
    bool scheduleChanged = false;
    bool threadsChanged = false;
};

// Where description lines are kept (the Descript and DescrName settings).
struct DescriptionUse {
    bool enabled = false;
    QString fileName;
};

// Copies the edited private job of the properties dialog onto the listed job, moving its
// file when the target changed. A move never replaces an existing file and never runs
// while connections write: `listed` must not be running when a move is planned (see
// applyWhenStopped).
ApplyOutcome ApplyProperties(TDClass& edited, TDClass& listed, const PropertyChanges& changes,
                             const DescriptionUse& descriptions);

// ApplyProperties for a job that may be running: when its file must move, the job is stopped
// first, the properties applied once it has stopped and the job started again. `done` gets
// the outcome (at once when no stop was needed). `edited` is kept until then.
void applyWhenStopped(std::unique_ptr<TDClass> edited, TDClass& listed,
                      const PropertyChanges& changes, const DescriptionUse& descriptions,
                      std::function<void(const ApplyOutcome&)> done);

}  // namespace vantrel
