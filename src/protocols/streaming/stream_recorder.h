#pragma once

#include <QObject>
#include <QString>

namespace vantrel {

// Records one stream into one file. Whatever the protocol, the file is always finished when
// the recording ends, whether the stream ended, the user stopped it or it fell silent, so
// that what was recorded plays.
class StreamRecorder : public QObject {
    Q_OBJECT

public:
    enum class Outcome { kRunning, kEnded, kStopped, kSilent, kFailed };

    using QObject::QObject;

    // Begins the recording; finished() reports its end.
    virtual void start() = 0;
    // Asks the recording to finish its file; finished() follows.
    virtual void stop() = 0;

signals:
    // Media time recorded so far and the stream's duration (0 when live or unknown).
    void progress(qint64 mediaMs, qint64 durationMs);
    // `path` is the file written (empty when none was).
    void finished(vantrel::StreamRecorder::Outcome outcome, const QString& error,
                  const QString& path);
};

}  // namespace vantrel
