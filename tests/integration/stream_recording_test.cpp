// vantrel-get records streams from servers on loopback: an HLS set served by nginx, RTSP
// from gst-rtsp-server and Windows Media over HTTP from a scripted server, all made from
// ffmpeg clips of a few seconds. The oracle is the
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

// Three seconds of H.264 without B-frames (a key frame each second) and AAC, written by
// ffmpeg with the output arguments given (the muxer's options and the file).
Outcome makeAvClip(const QStringList& output) {
    return runToEnd("ffmpeg", QStringList{"-v",   "error",
                                          "-f",   "lavfi",
                                          "-i",   "testsrc=size=320x240:rate=25",
                                          "-f",   "lavfi",
                                          "-i",   "sine=frequency=440:sample_rate=44100",
                                          "-t",   "3",
                                          "-c:v", "libx264",
                                          "-bf",  "0",
                                          "-g",   "25",
                                          "-c:a", "aac"} +
                                  output);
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
    // In one-second segments.
    const Outcome made = makeAvClip(
        {"-f", "hls", "-hls_time", "1", "-hls_playlist_type", "vod", set + "/index.m3u8"});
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

// A server script of the tests (Debian's python3 by path: another python may come first on
// the PATH), listening on a free port of 127.0.0.1 given as its first argument; it prints
// "ready" once it listens and is ended with the test.
class ScriptServer {
public:
    bool start(const QString& script, const QStringList& arguments) {
        port_ = test::unusedLoopbackPort();
        process_.start("/usr/bin/python3", QStringList{script, QString::number(port_)} + arguments);
        if (!process_.waitForStarted(10000)) return false;
        return QTest::qWaitFor([&] { return process_.readAllStandardOutput().contains("ready"); },
                               20000);
    }
    ~ScriptServer() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) process_.kill();
            process_.waitForFinished(5000);
        }
    }
    quint16 port() const { return port_; }

private:
    QProcess process_;
    quint16 port_ = 0;
};

// gst-rtsp-server with the test's mounts.
class RtspServer {
public:
    bool start(const QStringList& mounts) { return server_.start(RTSP_SERVER_SCRIPT, mounts); }
    QString url(const QString& mount) const {
        return QStringLiteral("rtsp://127.0.0.1:%1%2").arg(server_.port()).arg(mount);
    }

private:
    ScriptServer server_;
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
    const Outcome video = makeAvClip({clips + "/av.mp4"});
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

// The scripted Windows Media over HTTP server (mms_server.py) on a free port, serving one
// ASF file; `log()` holds the requests it got and what it answered.
class MmsServer {
public:
    bool start(const QString& asf, const QString& logPath, const QStringList& options = {}) {
        logPath_ = logPath;
        return server_.start(MMS_SERVER_SCRIPT, QStringList{asf, logPath} + options);
    }
    QString url(const QString& path) const { return "mms" + httpUrl(path).mid(4); }
    QString httpUrl(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.port()).arg(path);
    }
    // Each request with the server's answer ("=> ..."), in order.
    QStringList requests() const {
        QFile file(logPath_);
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList parts = QString::fromLatin1(file.readAll()).split("\n\n", Qt::SkipEmptyParts);
        if (!parts.isEmpty()) parts.removeFirst();  // the send times
        return parts;
    }
    // The send time of every packet of the file served.
    QStringList sendTimes() const {
        QFile file(logPath_);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromLatin1(file.readLine().trimmed()).section(' ', 1).split(',');
    }

private:
    ScriptServer server_;
    QString logPath_;
};

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(StreamRecordingTest, WindowsMediaOverHttpIsRecordedAndAResumeEqualsAnUnbrokenRun) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
    const QString source = home.path() + "/clip.asf";
    const Outcome made = runToEnd(
        "ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t",
                   "4", "-c:a", "wmav2", "-b:a", "128k", source});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

    MmsServer whole;
    ASSERT_TRUE(whole.start(source, home.path() + "/whole.log"));
    const Outcome unbroken = vantrelGet({whole.url("/clip.asf")});
    ASSERT_EQ(unbroken.exitCode, 0) << unbroken.err.toStdString();
    const QString recording = out() + "/clip.asf";
    EXPECT_EQ(unbroken.out.trimmed(), recording.toUtf8());
    // The probe learns the header; play names the client id the probe was given.
    const QStringList asked = whole.requests();
    ASSERT_EQ(asked.size(), 2) << asked.join("\n").toStdString();
    // The worker names the whole address in a request of its own header lines.
    EXPECT_TRUE(asked[0].startsWith("GET " + whole.httpUrl("/clip.asf") + " HTTP/"));
    EXPECT_TRUE(asked[0].contains("stream-time=0,stream-offset=0:0,"));
    EXPECT_FALSE(asked[0].contains("xPlayStrm"));
    EXPECT_TRUE(asked[1].contains("Pragma: xPlayStrm=1\n"));
    EXPECT_TRUE(asked[1].contains("Pragma: client-id=4711\n"));
    EXPECT_TRUE(asked[1].contains(",stream-time=0,"));
    EXPECT_TRUE(asked[1].contains("User-Agent: NSPlayer/11.0.5721.5145\n"));
    EXPECT_FALSE(asked[1].contains("Range:"));
    // The file is the source's header and packets, then the index of its packets.
    const QByteArray sourceBytes = contents(source);
    const QByteArray recorded = contents(recording);
    ASSERT_GT(sourceBytes.size(), 20 * 3200);
    EXPECT_TRUE(recorded.startsWith(sourceBytes));
    EXPECT_GT(recorded.size(), sourceBytes.size() + 56);
    const auto frames = frameChecksums(recording);
    ASSERT_GT(frames.value(0).size(), 50);
    EXPECT_EQ(frames, frameChecksums(source));

    // Connections that end inside a packet: the file keeps its whole packets, play is asked
    // again from the last one's time, and the result is the unbroken run's byte for byte.
    MmsServer breaking;
    ASSERT_TRUE(breaking.start(source, home.path() + "/breaking.log", {"--close-after", "7,5"}));
    const Outcome resumed = vantrelGet({"-o", "resumed.asf", breaking.url("/clip.asf")});
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err.toStdString();
    const QStringList again = breaking.requests();
    ASSERT_EQ(again.size(), 4) << again.join("\n").toStdString();
    EXPECT_TRUE(again[1].endsWith("=> packets 0..6 cut"));
    const QStringList times = breaking.sendTimes();
    ASSERT_GT(times.size(), 12);
    EXPECT_TRUE(again[2].contains(",stream-time=" + times[6] + ",")) << again[2].toStdString();
    EXPECT_TRUE(again[2].contains("Pragma: client-id=4711\n"));
    // The second break: its last whole packet is where the third connection starts.
    const auto cut = QRegularExpression("=> packets \\d+\\.\\.(\\d+) cut$").match(again[2]);
    ASSERT_TRUE(cut.hasMatch()) << again[2].toStdString();
    EXPECT_TRUE(again[3].contains(",stream-time=" + times.value(cut.captured(1).toInt()) + ","))
        << again[3].toStdString();
    EXPECT_EQ(contents(out() + "/resumed.asf"), recorded);
}

TEST_F(StreamRecordingTest, WindowsMediaRefusedIsAClearFailure) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
    const QString source = home.path() + "/clip.asf";
    ASSERT_EQ(runToEnd("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine", "-t", "1", "-c:a",
                                  "wmav2", source})
                  .exitCode,
              0);
    for (const char* status : {"404", "403"}) {
        MmsServer server;
        ASSERT_TRUE(
            server.start(source, home.path() + "/" + status + ".log", {"--status", status}));
        const Outcome refused = vantrelGet({server.url("/clip.asf;more")});
        EXPECT_EQ(refused.exitCode, 1) << status;
        EXPECT_TRUE(refused.err.contains(status)) << refused.err.toStdString();
        // A 404 to an address with ";" is asked again without what follows it.
        const QStringList asked = server.requests();
        ASSERT_EQ(asked.size(), QString(status) == "404" ? 2 : 1) << status;
        if (asked.size() == 2) {
            EXPECT_TRUE(asked[1].startsWith("GET " + server.httpUrl("/clip.asf") + " HTTP/"));
        }
        EXPECT_FALSE(QFile::exists(out() + "/clip.asf;more"));
        EXPECT_TRUE(QDir(out()).entryList(QDir::Files).isEmpty());
    }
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
