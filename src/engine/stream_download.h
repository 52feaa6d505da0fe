#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace vantrel {

class StreamRecorder;

// Records one stream into a file without a window: the file is the target itself (a stream
// has no ranges to resume and no index), progress is media time, and a stop finishes the
// file so that what was recorded plays.
class StreamDownload : public QObject {
    Q_OBJECT

public:
    struct Options {
        QString url;
        QString folder;
        QString name;  // empty: the name the address proposes
    };
    enum class Result { kRunning, kComplete, kStopped, kFailed };

    // Addresses recorded as streams: RTSP, MMS over HTTP and over TCP, HLS and DASH playlists.
    static bool isStream(const QString& url);

    explicit StreamDownload(Options options, QObject* parent = nullptr);
    ~StreamDownload() override;

    bool start();
    void stop();

    Result result() const { return result_; }
    const QString& error() const { return error_; }
    const QString& finishedPath() const { return path_; }
    // "N seconds of M of URL." (M and " of " only when the length is known).
    QString progressText() const;

signals:
    void finished();

private:
    Options options_;
    std::unique_ptr<StreamRecorder> recorder_;
    Result result_ = Result::kRunning;
    QString error_;
    QString path_;
    qint64 mediaMs_ = 0;
    qint64 durationMs_ = 0;
};

}  // namespace vantrel
