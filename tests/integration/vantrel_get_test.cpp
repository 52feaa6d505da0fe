// vantrel-get as a user runs it, against a real nginx and against a server that misbehaves
// on purpose: the file that arrives must be the file that was served, every time.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <csignal>

#include "engine/index_file.h"
#include "engine/work_file_layout.h"
#include "support/nginx_test.h"
#include "vantrel_get_fixture.h"

namespace vantrel {
namespace {

using test::FaultScript;
using test::FaultServer;
using test::HttpReply;
using test::NginxServer;
using test::patternBytes;

// Against nginx; the tests against the fault server need no nginx and run everywhere.
class VantrelGetNginxTest : public test::WithNginx<VantrelGetTest> {
protected:
    qint64 servedBytes() const {
        qint64 total = 0;
        for (const auto& entry : nginx.accessLog())
            total += entry.bodyBytesSent;
        return total;
    }

    // Runs vantrel-get for `name` with 8 connections and kills it (SIGKILL) after a random
    // wait of `minMs` to `minMs + spreadMs`, `rounds` times or until a run finishes before
    // its kill. Returns the kills; after one, the file is finished by a last run.
    int killAtRandomMoments(const QString& name, int rounds, int minMs, int spreadMs,
                            quint32 seed) {
        QRandomGenerator random(seed);
        const QStringList arguments{"-n", "8", "-o", name, nginx.url("/" + name)};
        int kills = 0;
        for (int round = 0; round < rounds; ++round) {
            QProcess victim;
            launch(victim, arguments);
            QTest::qWait(minMs + int(random.bounded(spreadMs)));
            victim.kill();
            victim.waitForFinished(5000);
            if (QFile::exists(outFile(name))) return kills;  // it finished first
            ++kills;
        }
        // A run that finished before its kill leaves nothing to resume (and -o would fetch
        // it anew).
        const Run last = run(arguments);
        EXPECT_EQ(last.exitCode, 0) << last.err.toStdString();
        return kills;
    }
};

TEST_F(VantrelGetNginxTest, FilesOfEverySizeArriveWholeAndOnlyOnce) {
    ASSERT_NO_FATAL_FAILURE(startNginx());
    for (const qint64 size : {qint64(0), qint64(1), qint64(100003), qint64(5 * 1024 * 1024 + 17)}) {
        const QString name = QStringLiteral("f%1.bin").arg(size);
        ASSERT_TRUE(nginx.addPatternFile("/" + name, size, 7));
        const Run result = run({"-n", "8", nginx.url("/" + name)});
        EXPECT_EQ(result.exitCode, 0) << size << result.err.toStdString();
        EXPECT_EQ(result.out.trimmed(), outFile(name).toUtf8());
        EXPECT_TRUE(test::readFile(outFile(name)) == patternBytes(0, size, 7)) << size;
        EXPECT_FALSE(QFile::exists(outFile(name) + ".Vantrel")) << size;
    }
    EXPECT_EQ(servedBytes(), 100003 + 5 * 1024 * 1024 + 17 + 1);
}

// At L bytes a second a file of S bytes takes at least about S / L seconds, however many
// connections share the limit (the first second may read up to twice the limit ahead).
TEST_F(VantrelGetNginxTest, ARateLimitHoldsOverEveryConnection) {
    ASSERT_NO_FATAL_FAILURE(startNginx());
    constexpr qint64 kSize = 1024 * 1024 + 3;
    ASSERT_TRUE(nginx.addPatternFile("/slow.bin", kSize, 3));
    QElapsedTimer elapsed;
    elapsed.start();
    const Run result = run({"-n", "8", "--limit-rate", "256k", nginx.url("/slow.bin")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_GE(elapsed.elapsed(), (kSize - 2 * 256 * 1024) * 1000 / (256 * 1024));
    EXPECT_TRUE(test::readFile(outFile("slow.bin")) == patternBytes(0, kSize, 3));
    for (const char* bad : {"fast", "0", "-5k", "1x"})
        EXPECT_EQ(run({"--limit-rate", bad, nginx.url("/slow.bin")}).exitCode, 2) << bad;
}

TEST_F(VantrelGetNginxTest, AServerWithoutRangesIsReadOnceOverOneConnection) {
    NginxServer::Options options;
    options.ranges = false;
    ASSERT_NO_FATAL_FAILURE(startNginx(options));
    const qint64 size = 3 * 1024 * 1024 + 5;
    ASSERT_TRUE(nginx.addPatternFile("/n.bin", size));
    const Run result = run({"-n", "16", nginx.url("/n.bin")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(test::readFile(outFile("n.bin")) == patternBytes(0, size));
    EXPECT_EQ(nginx.accessLog().size(), 1);
    EXPECT_EQ(servedBytes(), size);
}

TEST_F(VantrelGetNginxTest, ANameFromTheServerStaysInTheFolder) {
    NginxServer::Options options;
    options.serverDirectives =
        "location = /cd.bin { add_header Content-Disposition "
        "'attachment; filename=\"../../escaped.bin\"'; }\n";
    ASSERT_NO_FATAL_FAILURE(startNginx(options));
    ASSERT_TRUE(nginx.addPatternFile("/cd.bin", 1000));
    const Run result = run({nginx.url("/cd.bin")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out.trimmed(), outFile("escaped.bin").toUtf8());
    EXPECT_TRUE(test::readFile(outFile("escaped.bin")) == patternBytes(0, 1000));
    EXPECT_FALSE(QFile::exists(home.path() + "/escaped.bin"));
}

// The server answers every range, except that one request's body stops in the middle.
TEST_F(VantrelGetTest, ABodyCutInTheMiddleOfASectionIsFetchedAgainFromWhereItStopped) {
    const qint64 size = 2 * 1024 * 1024 + 3;
    FaultServer server;
    int requests = 0;
    server.onRequest([&](const QByteArray& request) {
        const QRegularExpressionMatch range =
            QRegularExpression("Range: bytes=(\\d+)-(\\d+)").match(QString::fromLatin1(request));
        const qint64 first = range.hasMatch() ? range.captured(1).toLongLong() : 0;
        const qint64 last =
            range.hasMatch() ? std::min(range.captured(2).toLongLong(), size - 1) : size - 1;
        const QByteArray body = patternBytes(first, last - first + 1);
        HttpReply reply(range.hasMatch() ? 206 : 200);
        if (range.hasMatch())
            reply.header(
                "Content-Range",
                QStringLiteral("bytes %1-%2/%3").arg(first).arg(last).arg(size).toLatin1());
        if (++requests == 3) {
            // Half the body, then the connection closes.
            return FaultScript()
                .send(reply.contentLength(body.size()).body(body.left(body.size() / 2)).bytes())
                .close();
        }
        return FaultScript().send(reply.body(body).bytes()).close();
    });
    const Run result = run({"-n", "4", "-o", "cut.bin", server.url("/cut.bin")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(test::readFile(outFile("cut.bin")) == patternBytes(0, size));
}

// A body of unknown size, sent in chunks, that breaks off before its last chunk is not a
// complete file. Without ranges it cannot go on from where it broke: it is fetched again
// from the start only when the settings allow that, and a file that never arrives whole is
// never delivered.
TEST_F(VantrelGetTest, AChunkedBodyCutBeforeItsLastChunkIsNotTakenForTheFile) {
    const QByteArray body = patternBytes(0, 300000);
    QByteArrayList chunks;
    for (qsizetype at = 0; at < body.size(); at += 65536)
        chunks << body.mid(at, 65536);
    const QByteArray whole = HttpReply(200).chunked(chunks).bytes();
    const QByteArray cut = whole.left(whole.size() - 1000);  // inside the last data chunk
    const struct {
        const char* name;
        bool restartAllowed;
        bool alwaysCut;
        bool delivered;
    } cases[] = {
        {"restart not allowed", false, false, false},
        {"cut once", true, false, true},
        {"always cut", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(home.configHome() + "/Corvano/Vantrel.conf",
                        QByteArray("[General]\nPauseBetweenReconnect=0\nAttempts=3\n"
                                   "DoNotRestartFromBeginning=") +
                            (c.restartAllowed ? "FALSE" : "TRUE") + "\n");
        QFile::remove(outFile("chunked.bin"));
        QFile::remove(outFile("chunked.bin.Vantrel"));
        FaultServer server;
        int requests = 0;
        server.onRequest([&](const QByteArray&) {
            const bool cutThisOne = c.alwaysCut || ++requests == 1;
            return FaultScript().send(cutThisOne ? cut : whole).close();
        });
        const Run result = run({"-n", "4", "-o", "chunked.bin", server.url("/chunked.bin")});
        EXPECT_EQ(result.exitCode == 0, c.delivered) << result.err.toStdString();
        EXPECT_EQ(QFile::exists(outFile("chunked.bin")), c.delivered);
        if (c.delivered) {
            EXPECT_TRUE(test::readFile(outFile("chunked.bin")) == body);
        }
    }
}

// A file that changes between two runs is fetched whole again: its new contents, never a
// mixture of the two versions.
TEST_F(VantrelGetNginxTest, AFileChangedBetweenTwoRunsIsNotSplicedWithTheOldOne) {
    NginxServer::Options options;
    options.limitRate = "2m";
    ASSERT_NO_FATAL_FAILURE(startNginx(options));
    const qint64 size = 16 * 1024 * 1024;
    ASSERT_TRUE(nginx.addPatternFile("/c.bin", size, 1));
    QProcess first;
    ASSERT_NO_FATAL_FAILURE(interruptAfter(first, {"-n", "4", nginx.url("/c.bin")}, 1500, SIGTERM));
    EXPECT_EQ(first.exitCode(), 143);
    ASSERT_TRUE(QFile::exists(outFile("c.bin.Vantrel")));

    nginx.stop();
    options.limitRate.clear();
    ASSERT_NO_FATAL_FAILURE(startNginx(options));
    ASSERT_TRUE(nginx.addPatternFile("/c.bin", size, 2));  // new contents, same size
    const Run second = run({"-n", "4", nginx.url("/c.bin")});
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(test::readFile(outFile("c.bin")) == patternBytes(0, size, 2));
}

// A disk that fills up stops the download with a clear error; what was saved stays usable,
// and the download completes once there is room again.
TEST_F(VantrelGetNginxTest, AFullDiskStopsWithAnErrorAndTheDownloadCompletesLater) {
    if (QStandardPaths::findExecutable("prlimit").isEmpty()) GTEST_SKIP() << "no prlimit";
    NginxServer::Options options;
    options.limitRate = "4m";
    ASSERT_NO_FATAL_FAILURE(startNginx(options));
    const qint64 size = 24 * 1024 * 1024;
    ASSERT_TRUE(nginx.addPatternFile("/d.bin", size));

    QProcess first;
    ASSERT_NO_FATAL_FAILURE(interruptAfter(first, {"-n", "4", nginx.url("/d.bin")}, 1200, SIGTERM));
    const QByteArray index = test::readFile(outFile("d.bin.Vantrel")).right(16);
    ASSERT_TRUE(index.startsWith("~VTINDEX"));

    // The file may not grow past 8 MiB: every write beyond, the index's too, fails.
    const Run full = run({"-n", "4", nginx.url("/d.bin")},
                         {"prlimit", QStringLiteral("--fsize=%1").arg(8 * 1024 * 1024)});
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_TRUE(full.err.contains("File too large")) << full.err.toStdString();
    EXPECT_EQ(test::readFile(outFile("d.bin.Vantrel")).right(16), index);

    const Run again = run({"-n", "4", nginx.url("/d.bin")});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(test::readFile(outFile("d.bin")) == patternBytes(0, size));
}

// Killed at any moment, the next run continues and the file is exactly the source.
TEST_F(VantrelGetNginxTest, KilledAtRandomMomentsTheFileStillArrivesIntact) {
    NginxServer::Options options;
    options.limitRate = "2m";
    ASSERT_NO_FATAL_FAILURE(startNginx(options));
    const qint64 size = 24 * 1024 * 1024 + 11;
    ASSERT_TRUE(nginx.addPatternFile("/k.bin", size, 3));
    killAtRandomMoments("k.bin", 6, 50, 900, 20261214);
    EXPECT_TRUE(test::readFile(outFile("k.bin")) == patternBytes(0, size, 3));
    // Each run went on from the saved state; starting over every time would be seven sizes.
    EXPECT_LT(servedBytes(), size * 4);
}

// Killed with SIGKILL at random moments, each next run fetches again only what was on its way
// when the program died (socket buffers, a piece younger than a few milliseconds): what was
// written to the file counts, even when the index was last written before it. The test
// reports the bytes fetched again per kill.
TEST_F(VantrelGetNginxTest, AKillLosesOnlyWhatWasInFlight) {
    NginxServer::Options options;
    options.limitRate = "2m";
    ASSERT_NO_FATAL_FAILURE(startNginx(options));
    const qint64 size = 48 * 1024 * 1024;
    ASSERT_TRUE(nginx.addPatternFile("/f.bin", size, 6));
    const int kills = killAtRandomMoments("f.bin", 5, 300, 600, 20261215);
    EXPECT_TRUE(test::readFile(outFile("f.bin")) == patternBytes(0, size, 6));
    const qint64 again = servedBytes() - size;
    std::fprintf(stderr, "fetched again: %lld bytes over %d kills (%lld per kill)\n",
                 static_cast<long long>(again), kills,
                 static_cast<long long>(kills ? again / kills : 0));
    // Eight connections at 2 MB/s: a quarter of a second of data is 4 MB. What is in the
    // sockets' buffers stays below, though it grows when the machine is busy and the program
    // reads late (up to about 1.6 MB per kill seen with four runs side by side).
    EXPECT_LT(again, kills * 2560 * 1024);
}

TEST_F(VantrelGetNginxTest, StoppedBySignalItResumesWithTheSameArguments) {
    NginxServer::Options options;
    options.limitRate = "2m";
    ASSERT_NO_FATAL_FAILURE(startNginx(options));
    const qint64 size = 12 * 1024 * 1024;
    ASSERT_TRUE(nginx.addPatternFile("/s.bin", size, 4));
    QProcess first;
    ASSERT_NO_FATAL_FAILURE(interruptAfter(first, {"-n", "4", nginx.url("/s.bin")}, 1000, SIGINT));
    EXPECT_EQ(first.exitCode(), 130);
    const qint64 servedBefore = servedBytes();
    EXPECT_GT(servedBefore, 0);

    const Run second = run({"-n", "4", nginx.url("/s.bin")});
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(test::readFile(outFile("s.bin")) == patternBytes(0, size, 4));
    // Everything saved at the stop was kept: the second run fetched only the rest.
    EXPECT_LE(servedBytes(), size + 256 * 1024);
}

// Positions past 4 GiB: a 5 GiB file of which an earlier run left all but the last MiB. The
// files are sparse, so the test costs neither time nor disk space.
TEST_F(VantrelGetNginxTest, AFileBeyondFourGibibytesResumesAtItsEnd) {
    ASSERT_NO_FATAL_FAILURE(startNginx());
    constexpr qint64 kSize = 5LL * 1024 * 1024 * 1024;
    constexpr qint64 kTail = 1024 * 1024;
    const QByteArray tail = patternBytes(kSize - kTail, kTail, 5);
    {
        QFile source(nginx.root() + "/huge.bin");
        ASSERT_TRUE(source.open(QIODevice::WriteOnly));
        ASSERT_TRUE(source.resize(kSize));
        ASSERT_TRUE(source.seek(kSize - kTail));
        ASSERT_EQ(source.write(tail), kTail);
    }
    TIndFile index;
    index.WriteText(u"FILE", u"URL", nginx.url("/huge.bin"));
    index.WriteNumber(u"FILE", u"Size", kSize);
    index.WriteNumber(u"FILE", u"Tasks", 1);
    index.WriteFlag(u"FILE", u"CanResume", true);
    index.WriteNumber(u"HTTP0", u"Start", kSize - kTail);
    index.WriteNumber(u"HTTP0", u"End", kSize - 1);
    index.WriteNumber(u"HTTP0", u"Offset", 0);
    {
        QDir().mkpath(outDir());
        QFile work(outFile("huge.bin.Vantrel"));
        ASSERT_TRUE(work.open(QIODevice::WriteOnly));
        ASSERT_TRUE(work.resize(kSize));
        ASSERT_TRUE(work.seek(kSize));
        work.write(WorkFileLayout::encodeIndexArea(index.EmbeddedText(), kSize, 4096));
    }
    const Run result = run({"-n", "4", "-o", "huge.bin", nginx.url("/huge.bin")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    QFile done(outFile("huge.bin"));
    EXPECT_EQ(done.size(), kSize);
    ASSERT_TRUE(done.open(QIODevice::ReadOnly));
    ASSERT_TRUE(done.seek(kSize - kTail));
    EXPECT_TRUE(done.read(kTail) == tail);
    ASSERT_EQ(nginx.accessLog().size(), 1);
    EXPECT_EQ(nginx.accessLog().at(0).range,
              QStringLiteral("bytes=%1-%2").arg(kSize - kTail).arg(kSize - 1).toLatin1());
}

TEST_F(VantrelGetNginxTest, ErrorsEndWithTheirText) {
    ASSERT_NO_FATAL_FAILURE(startNginx());
    const Run missing = run({nginx.url("/missing.bin")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("404")) << missing.err.toStdString();
    const Run usage = run({"-n", "0", nginx.url("/x")});
    EXPECT_EQ(usage.exitCode, 2);
}

}  // namespace
}  // namespace vantrel
