#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "engine/rename_later_queue.h"

namespace vantrel {

class FileOpener;
class TDClass;

// What happens when a job stops: when its file is complete, the work file becomes the
// finished file; when that fails, the job shows the error instead of "Done". A rename that
// has to wait is retried once a second by the queue this object owns.
class CompletionRunner : public QObject {
    Q_OBJECT

public:
    explicit CompletionRunner(const FileOpener* opener = nullptr, QObject* parent = nullptr);

    // How finished files are opened when the user asked for it (none: they are not opened).
    void setOpener(const FileOpener* opener) { opener_ = opener; }

    // The job's OnStop: true when the job ended complete (its file is in place or waits for
    // its rename).
    bool jobStopped(TDClass& job);

    RenameLaterQueue& renameLater() { return renameLater_; }

    // Runs on a job that ended complete, before completion: true when it took the job over
    // (a page that stands for another file starts the job again), so it is not completed.
    void setPostProcessor(std::function<bool(TDClass&)> hook) { postProcessor_ = std::move(hook); }

signals:
    // A rename that waited has ended: the job is complete, or shows why it is not.
    void jobChanged(vantrel::TDClass* job);

private:
    TDClass* waitingJob(int uniId) const;

    const FileOpener* opener_;
    RenameLaterQueue renameLater_;
    QTimer* retryTimer_;
    QList<QPointer<TDClass>> waiting_;
    std::function<bool(TDClass&)> postProcessor_;
};

}  // namespace vantrel
