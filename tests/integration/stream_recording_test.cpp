// vantrel-get records streams from servers on loopback: an HLS set served by nginx and RTSP
// from gst-rtsp-server, both made from ffmpeg clips of a few seconds. The oracle is the
// decoded frames: ffmpeg's frame checksums of the recording equal those of the source.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <csignal>

#include "support/loopback_port.h"
#include "support/nginx_test.h"
#include "support/temp_home.h"

namespace vantrel {
namespace {

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Outcome runToEnd(const QString& program, const QStringList& arguments, int timeoutMs = 60000) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) return {};
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        ADD_FAILURE() << program.toStdString() << " did not end";
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

bool haveFfmpeg() {
    return !QStandardPaths::findExecutable("ffmpeg").isEmpty() &&
           !QStandardPaths::findExecutable("ffprobe").isEmpty();
}

// The decoded frames of a media file, per stream: each frame's size and checksum, in order
// (timestamps and the interleaving of streams may change in a remux; pictures and sounds may
// not).
QMap<int, QStringList> frameChecksums(const QString& path, const QStringList& input = {}) {
    const Outcome result =
        runToEnd("ffmpeg", QStringList{"-v", "error"} + input +
                               QStringList{"-i", path, "-map", "0", "-fps_mode", "passthrough",
                                           "-f", "framemd5", "-"});
    QMap<int, QStringList> streams;
    for (const QByteArray& line : result.out.split('\n')) {
        if (line.startsWith('#') || line.trimmed().isEmpty()) continue;
        const QList<QByteArray> f = line.split(',');
        if (f.size() < 6) continue;
        streams[f[0].trimmed().toInt()].append(
            QString::fromLatin1(f[4].trimmed() + ' ' + f[5].trimmed()));
    }
    return streams;
}

// An MP3 file's first and last frames are cut by its encoder-delay header, which a stream
// does not carry: those two are left out of the comparison.
QMap<int, QStringList> withoutEdgeFrames(QMap<int, QStringList> streams) {
    for (QStringList& frames : streams)
        if (frames.size() > 2) frames = frames.mid(1, frames.size() - 2);
    return streams;
}

class StreamRecordingTest : public test::NginxTest {
protected:
    QString out() const { return home.path() + "/out"; }

    Outcome vantrelGet(const QStringList& arguments) {
        return runToEnd(VANTREL_GET_BINARY, QStringList{"-q", "-d", out()} + arguments, 90000);
    }

    test::TempHome home;
};

TEST_F(StreamRecordingTest, AnHlsSetIsRecordedFrameForFrame) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
    ASSERT_NO_FATAL_FAILURE(startNginx());
    const QString set = nginx.root() + "/live";
    QDir().mkpath(set);
    // H.264 without B-frames and AAC, in one-second segments.
    const Outcome made = runToEnd("ffmpeg", {"-v",
                                             "error",
                                             "-f",
                                             "lavfi",
                                             "-i",
                                             "testsrc=size=320x240:rate=25",
                                             "-f",
                                             "lavfi",
                                             "-i",
                                             "sine=frequency=440:sample_rate=44100",
                                             "-t",
                                             "3",
                                             "-c:v",
                                             "libx264",
                                             "-bf",
                                             "0",
                                             "-g",
                                             "25",
                                             "-c:a",
                                             "aac",
                                             "-f",
                                             "hls",
                                             "-hls_time",
                                             "1",
                                             "-hls_playlist_type",
                                             "vod",
                                             set + "/index.m3u8"});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

    const Outcome result = vantrelGet({nginx.url("/live/index.m3u8")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QString recording = out() + "/index.mkv";
    EXPECT_EQ(result.out.trimmed(), recording.toUtf8());
    const auto recorded = frameChecksums(recording);
    const auto source = frameChecksums(set + "/index.m3u8");
    ASSERT_EQ(source.size(), 2);
    ASSERT_GT(source[0].size(), 50);
    EXPECT_EQ(recorded, source);
}

// gst-rtsp-server on a free port of 127.0.0.1 with the test's mounts, stopped with the test.
class RtspServer {
public:
    bool start(const QStringList& mounts) {
        port_ = test::unusedLoopbackPort();
        process_.start("/usr/bin/python3",
                       QStringList{RTSP_SERVER_SCRIPT, QString::number(port_)} + mounts);
        if (!process_.waitForStarted(10000)) return false;
        return QTest::qWaitFor([&] { return process_.readAllStandardOutput().contains("ready"); },
                               20000);
    }
    ~RtspServer() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) process_.kill();
            process_.waitForFinished(5000);
        }
    }
    QString url(const QString& mount) const {
        return QStringLiteral("rtsp://127.0.0.1:%1%2").arg(port_).arg(mount);
    }

private:
    QProcess process_;
    quint16 port_ = 0;
};

bool haveRtspServer() {
    return QProcess::execute("/usr/bin/python3",
                             {"-c",
                              "import gi; gi.require_version('GstRtspServer', '1.0'); "
                              "from gi.repository import GstRtspServer"}) == 0;
}

TEST_F(StreamRecordingTest, RtspClipsAreRecordedFrameForFrame) {
    if (!haveFfmpeg() || !haveRtspServer())
        GTEST_SKIP() << "ffmpeg or gst-rtsp-server is missing (scripts/setup.sh installs them)";
    const QString clips = home.path() + "/clips";
    QDir().mkpath(clips);
    const Outcome video = runToEnd("ffmpeg", {"-v",
                                              "error",
                                              "-f",
                                              "lavfi",
                                              "-i",
                                              "testsrc=size=320x240:rate=25",
                                              "-f",
                                              "lavfi",
                                              "-i",
                                              "sine=frequency=440:sample_rate=44100",
                                              "-t",
                                              "3",
                                              "-c:v",
                                              "libx264",
                                              "-bf",
                                              "0",
                                              "-g",
                                              "25",
                                              "-c:a",
                                              "aac",
                                              clips + "/av.mp4"});
    ASSERT_EQ(video.exitCode, 0) << video.err.toStdString();
    const Outcome audio = runToEnd(
        "ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=660:sample_rate=44100", "-t",
                   "3", "-c:a", "libmp3lame", "-b:a", "128k", clips + "/a.mp3"});
    ASSERT_EQ(audio.exitCode, 0) << audio.err.toStdString();

    RtspServer server;
    ASSERT_TRUE(server.start(
        {"/av=( filesrc location=" + clips +
             "/av.mp4 ! qtdemux name=d "
             "d.video_0 ! queue ! h264parse ! rtph264pay name=pay0 pt=96 "
             "d.audio_0 ! queue ! aacparse ! rtpmp4gpay name=pay1 pt=97 )",
         "/mp3=( filesrc location=" + clips + "/a.mp3 ! mpegaudioparse ! rtpmpapay name=pay0 )"}));

    const Outcome av = vantrelGet({"-o", "av", server.url("/av")});
    ASSERT_EQ(av.exitCode, 0) << av.err.toStdString();
    EXPECT_EQ(av.out.trimmed(), (out() + "/av.mkv").toUtf8());
    // The pictures are the source's. The sound is what the server sends: its AAC path
    // (aacparse, rtpmp4gpay) does not give the source's samples back to any client, so the
    // recording's sound is compared with FFmpeg's own reading of the same stream.
    const auto recorded = frameChecksums(out() + "/av.mkv");
    const auto source = frameChecksums(clips + "/av.mp4");
    ASSERT_EQ(source.size(), 2);
    ASSERT_GT(source[0].size(), 50);
    EXPECT_EQ(recorded[0], source[0]);
    const auto direct = frameChecksums(server.url("/av"), {"-rtsp_transport", "tcp"});
    ASSERT_GT(direct.value(1).size(), 50);
    EXPECT_EQ(recorded[1], direct[1]);

    const Outcome mp3 = vantrelGet({"-o", "song", server.url("/mp3")});
    ASSERT_EQ(mp3.exitCode, 0) << mp3.err.toStdString();
    EXPECT_EQ(mp3.out.trimmed(), (out() + "/song.mp3").toUtf8());
    const auto song = withoutEdgeFrames(frameChecksums(out() + "/song.mp3"));
    ASSERT_GT(song.value(0).size(), 50);
    EXPECT_EQ(song, withoutEdgeFrames(frameChecksums(clips + "/a.mp3")));
}

TEST_F(StreamRecordingTest, ALiveStreamStoppedBySigintIsAPlayableFile) {
    if (!haveFfmpeg() || !haveRtspServer())
        GTEST_SKIP() << "ffmpeg or gst-rtsp-server is missing (scripts/setup.sh installs them)";
    RtspServer server;
    ASSERT_TRUE(server.start(
        {"/live=( audiotestsrc is-live=true ! audioconvert ! lamemp3enc ! mpegaudioparse ! "
         "rtpmpapay name=pay0 )"}));
    QProcess recorder;
    recorder.start(VANTREL_GET_BINARY, {"-q", "-d", out(), "-o", "radio", server.url("/live")});
    ASSERT_TRUE(recorder.waitForStarted());
    // A few seconds of a live stream (real time: it cannot come faster).
    QTest::qWait(8000);
    const qint64 pid = recorder.processId();
    ASSERT_GT(pid, 0);
    ::kill(static_cast<pid_t>(pid), SIGINT);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(recorder.exitCode(), 130);
    const Outcome probe = runToEnd("ffprobe", {"-v", "error", "-show_entries", "format=duration",
                                               "-of", "csv=p=0", out() + "/radio.mp3"});
    EXPECT_EQ(probe.exitCode, 0);
    EXPECT_GT(probe.out.trimmed().toDouble(), 0.5);
}

TEST_F(StreamRecordingTest, NoServerOrAWebServerIsAClearFailure) {
    const Outcome refused =
        vantrelGet({QStringLiteral("rtsp://127.0.0.1:%1/x").arg(test::unusedLoopbackPort())});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_FALSE(refused.err.isEmpty());
    ASSERT_NO_FATAL_FAILURE(startNginx());
    const Outcome web = vantrelGet({QStringLiteral("rtsp://127.0.0.1:%1/x").arg(nginx.port())});
    EXPECT_EQ(web.exitCode, 1);
    EXPECT_FALSE(web.err.isEmpty());
}

}  // namespace
}  // namespace vantrel
