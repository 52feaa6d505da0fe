#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <thread>

#include "protocols/streaming/stream_recorder.h"

namespace vantrel {

// Records a stream that FFmpeg's libavformat can open (RTSP, HLS and DASH playlists) into a
// file, copying the packets without decoding them, on a thread of its own. The container
// follows the content: an MP3-only stream is saved as raw MP3, Windows Media as ASF,
// RealMedia as RealMedia, anything else as Matroska. The trailer is always written.
class AvStreamRecorder : public StreamRecorder {
    Q_OBJECT

public:
    struct Options {
        QString url;
        // The file to write; without a media extension, the container's own is added
        // (".mkv", ".mp3", ".asf", ".rm").
        QString outputPath;
        // Silence this long (no packet) ends the recording.
        int silenceTimeoutMs = 30000;
        // Certificates to trust for https (the system's file or SSL_CERT_FILE): TLS is
        // verified, which libavformat does not do unless told.
        QString caFile;
    };
    explicit AvStreamRecorder(Options options, QObject* parent = nullptr);
    ~AvStreamRecorder() override;

    // Opens the stream and records on the recorder's thread; finished() reports the end.
    void start() override;
    // Asks the thread to finish the file; finished() follows.
    void stop() override;

    // Whether a file name already ends in an extension of a media container.
    static bool hasMediaExtension(const QString& name);

    // The system's certificate file, or SSL_CERT_FILE when it is set.
    static QString systemCaFile();

private:
    void run();

    Options options_;
    std::thread thread_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<qint64> lastPacketMs_{0};
};

}  // namespace vantrel
