#include "shell/properties_applier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "engine/description_file.h"
#include "engine/download_job.h"
#include "engine/segment_controller.h"

namespace vantrel {

namespace {

// Names are compared exactly: "a.zip" and "A.ZIP" are two files here, and a rename that only
// changes the case is a rename the user asked for.
bool sameTarget(const TDClass& a, const TDClass& b) {
    return a.FFolder == b.FFolder && a.FName == b.FName;
}

// A Linux rename replaces an existing destination without a word: refuse instead. QFile
// copies across file systems where a rename cannot.
bool moveWithoutReplacing(const TargetMove& move) {
    if (QFileInfo::exists(move.to)) return false;
    if (!QDir().mkpath(QFileInfo(move.to).absolutePath())) return false;
    return QFile::rename(move.from, move.to);
}

void keepListedTarget(TDClass& edited, const TDClass& listed) {
    edited.FFolder = listed.FFolder;
    edited.FName = listed.FName;
}

}  // namespace

std::optional<TargetMove> plannedMove(const TDClass& edited, const TDClass& listed,
                                      const PropertyChanges& changes) {
    if (!changes.path || sameTarget(edited, listed)) return std::nullopt;
    TargetMove move;
    move.newName = edited.FName;
    move.completed = listed.Completed;
    if (listed.Completed) {
        move.from = listed.FFolder + listed.FName;
        move.to = edited.FFolder + edited.FName;
    } else {
        move.from = listed.FFolder + listed.FName + listed.WorkFileExtension;
        move.to = edited.FFolder + edited.FName + listed.WorkFileExtension;
        if (edited.BytesRead <= 0) return std::nullopt;
    }
    if (!QFileInfo::exists(move.from)) return std::nullopt;
    return move;
}

ApplyOutcome ApplyProperties(TDClass& edited, TDClass& listed, const PropertyChanges& changes,
                             const DescriptionUse& descriptions) {
    ApplyOutcome outcome;
    if (edited.HTTPWrk <= 0 && edited.StatusKind != JobStatus::kEnded &&
        edited.StatusKind != JobStatus::kUserStopped &&
        edited.StatusKind != JobStatus::kErrorStopped)
        edited.StatusKind = JobStatus::kIdle;

    if (!changes.path || sameTarget(edited, listed)) keepListedTarget(edited, listed);

    if (const auto move = plannedMove(edited, listed, changes)) {
        const bool describe = move->completed && descriptions.enabled;
        if (describe)
            DescriptionFile::remove(listed.FFolder + descriptions.fileName, listed.FName);
        if (!listed.Running() && moveWithoutReplacing(*move)) {
            if (describe)
                DescriptionFile::add(edited.FFolder + descriptions.fileName, edited.FName,
                                     edited.Comment, edited.URL());
        } else {
            outcome.refusedMove = move->newName;
            if (describe)
                DescriptionFile::add(listed.FFolder + descriptions.fileName, listed.FName,
                                     listed.Comment, listed.URL());
            keepListedTarget(edited, listed);
        }
    }

    outcome.scheduleChanged = edited.Schedule() != listed.Schedule();
    outcome.threadsChanged = edited.Threads != listed.Threads;
    if (outcome.threadsChanged) {
        const int count = qMax(1, edited.Threads);
        edited.LogThreads = edited.LogThreads.left(count).leftJustified(count, u'1');
        if (listed.controllerIfAny()) listed.controller().SetThreadsNumber(edited.Threads);
    }
    listed.Assign(edited, false);
    return outcome;
}

void applyWhenStopped(std::unique_ptr<TDClass> edited, TDClass& listed,
                      const PropertyChanges& changes, const DescriptionUse& descriptions,
                      std::function<void(const ApplyOutcome&)> done) {
    if (!listed.Running() || !plannedMove(*edited, listed, changes)) {
        done(ApplyProperties(*edited, listed, changes, descriptions));
        return;
    }
    // Two phases: the connections finish writing and close the work file, then it moves.
    auto connection = std::make_shared<QMetaObject::Connection>();
    TDClass* raw = edited.release();
    raw->setParent(&listed);  // freed with the job should it go before it stops
    *connection = QObject::connect(
        &listed, &TDClass::OnStop, &listed,
        [connection, raw, &listed, changes, descriptions, done](TDClass*) {
            QObject::disconnect(*connection);
            const std::unique_ptr<TDClass> owned(raw);
            const ApplyOutcome outcome = ApplyProperties(*owned, listed, changes, descriptions);
            listed.Start();
            done(outcome);
        });
    listed.StopByUser();
}

}  // namespace vantrel
