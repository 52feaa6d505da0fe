/*
 * Keeps work files waiting to be moved onto their targets and tries each one again on every tick.
 * A success is reported through renamed, and a failure after kAttempts tries through gaveUp. Every
 * change to the list goes through setPairs, which emits activeChanged only when the list turns
 * empty or non-empty.
 */
#include "engine/rename_later_queue.h"

#include "common/program_log.h"
#include "engine/file_move.h"

namespace vantrel {

RenameLaterQueue::RenameLaterQueue(QObject* parent) : QObject(parent) {}

void RenameLaterQueue::enqueue(const Pair& pair) {
    // Edits a copy, so that setPairs can compare the old list's emptiness with the new one's.
    QList<Waiting> pairs = pairs_;
    pairs.removeIf([&](const Waiting& w) { return w.pair.workPath == pair.workPath; });
    pairs.append(Waiting{pair, 0});
    setPairs(std::move(pairs));
}

void RenameLaterQueue::forget(int uniId) {
    QList<Waiting> pairs = pairs_;
    pairs.removeIf([&](const Waiting& w) { return w.pair.uniId == uniId; });
    setPairs(std::move(pairs));
}

void RenameLaterQueue::tick() {
    struct Outcome {
        Pair pair;
        QString reason;  // empty: renamed
    };
    QList<Outcome> outcomes;
    QList<Waiting> remaining;
    // Walks from the back, newest first; prepend keeps the surviving pairs in their original
    // order.
    for (qsizetype i = pairs_.size() - 1; i >= 0; --i) {
        Waiting w = pairs_[i];
        QString reason;
        // Never over an existing file: it appeared after the job finished and is not ours.
        if (moveFile(w.pair.workPath, w.pair.target, false, &reason)) {
            if (w.pair.fileTime.isValid()) setFileModificationTime(w.pair.target, w.pair.fileTime);
            outcomes.append(Outcome{w.pair, {}});
        } else if (++w.failures >= kAttempts) {
            WriteProgramLog(QStringLiteral("Couldn't rename file totally. '") + w.pair.workPath +
                            QStringLiteral("' to '") + w.pair.target + QLatin1Char('\''));
            // An empty reason becomes "?", so that the loop below cannot take this outcome for a
            // success.
            outcomes.append(Outcome{w.pair, reason.isEmpty() ? QStringLiteral("?") : reason});
        } else {
            remaining.prepend(w);
        }
    }
    // Listeners hear the results only once the queue is consistent: they may queue again.
    setPairs(std::move(remaining));
    for (const Outcome& o : outcomes) {
        if (o.reason.isEmpty())
            emit renamed(o.pair.uniId, o.pair.target);
        else
            emit gaveUp(o.pair.uniId, o.pair.workPath, o.pair.target, o.reason);
    }
}

void RenameLaterQueue::setPairs(QList<Waiting> pairs) {
    const bool wasActive = !pairs_.isEmpty();
    pairs_ = std::move(pairs);
    // Example: with one pair waiting, enqueue adds a second; both lists are non-empty, so no
    // signal is sent.
    if (wasActive != !pairs_.isEmpty()) emit activeChanged(!pairs_.isEmpty());
}

}  // namespace vantrel
