#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace vantrel {

// Turns SIGINT, SIGTERM and SIGHUP into a Qt signal delivered by the event loop, so a
// program asked to end can stop its downloads and save its state like any other exit. Only
// one watcher may exist at a time.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // Past the file-size limit (ulimit -f) a write is to fail with an error the program
    // reports, not end the program: called first thing by every program that writes files.
    static void ignoreFileSizeLimitSignal();

signals:
    // The number of the signal that arrived.
    void received(int signalNumber);

private:
    void drain();

    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace vantrel
