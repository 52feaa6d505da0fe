#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

namespace vantrel {

// Finished files whose work file could not be renamed to the target yet (the target was
// busy, or a folder stood in its way). The owner calls tick() once a second while pairs are
// waiting (see activeChanged); each tick tries every pair, the newest first. A pair that
// fails its third attempt is given up, and its job must show the error rather than "Done":
// its data is still in the work file.
class RenameLaterQueue : public QObject {
    Q_OBJECT

public:
    static constexpr int kAttempts = 3;

    struct Pair {
        int uniId = 0;
        QString workPath;
        QString target;
        // Set on the target after the move; invalid leaves the time the move gives it.
        QDateTime fileTime;
    };

    explicit RenameLaterQueue(QObject* parent = nullptr);

    // Queues a pair; a pair already waiting for the same work file is replaced.
    void enqueue(const Pair& pair);
    // Forgets the pairs of a job (deleted from the list, or started again).
    void forget(int uniId);
    void tick();

    bool isEmpty() const { return pairs_.isEmpty(); }
    qsizetype size() const { return pairs_.size(); }

signals:
    void renamed(int uniId, const QString& target);
    // `reason` is the system's text for the last attempt.
    void gaveUp(int uniId, const QString& workPath, const QString& target, const QString& reason);
    // True when the first pair is queued, false when the last one leaves.
    void activeChanged(bool active);

private:
    struct Waiting {
        Pair pair;
        int failures = 0;
    };
    void setPairs(QList<Waiting> pairs);

    QList<Waiting> pairs_;
};

}  // namespace vantrel
