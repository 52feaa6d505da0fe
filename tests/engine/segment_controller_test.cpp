// The segment controller against scripted connections: every answer, data block and break
// is the test's decision, and after each one every byte of the file must be either received
// or inside exactly one connection's section.

#include "engine/segment_controller.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "common/message_table.h"
#include "common/settings_record.h"
#include "engine/completion_test.h"
#include "engine/download_job.h"
#include "engine/job_index.h"
#include "fake_network.h"
#include "support/pattern_bytes.h"
#include "support/temp_home.h"

namespace vantrel {
namespace {

using test::FakeServer;
using test::FakeWorker;

class SegmentControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.DefFolder = home.path() + "/";
        settings.DataFolder = home.dataHome() + "/";
        settings.MinHelpSize = 32768;
        settings.Attempts = 3;
        settings.PauseBetweenReconnect = 0;
        settings.OverwriteMode = 1;
        PublishSettings(settings);
    }
    void TearDown() override { PublishSettings(TDataRec{}); }

    // A job for a file of `size` bytes over `threads` connections, served by `server`.
    void prepare(qint64 size, int threads) {
        server = std::make_unique<FakeServer>(size);
        job = std::make_unique<TDClass>();
        job->SetURL("http://host/file.bin");
        job->FFolder = home.path() + "/";
        job->FName = "file.bin";
        job->flNameChanged = true;
        job->Threads = threads;
        job->UniID = 1;
        job->controller().setWorkerFactory([this] { return server->makeWorker(); });
        job->controller().setWriter(writer);
        server->afterEvent = [this] { checkSections(); };
    }

    // Every byte is received or inside exactly one live section.
    void checkSections() {
        ++events;
        if (!job->Running() || !job->flStarted || job->FileLength <= 0) return;
        const SegmentController& controller = job->controller();
        QList<std::pair<qint64, qint64>> ranges;  // [first, end)
        for (const TMapItem& item : controller.map().Items())
            ranges << std::pair(item.first, item.end);
        for (const auto& c : controller.connections()) {
            if (c->racing) continue;  // a racer holds no section until it wins
            const qint64 end = c->sectionEnd(job->FileLength);
            if (c->NextPos <= end) ranges << std::pair(c->NextPos, end + 1);
        }
        std::sort(ranges.begin(), ranges.end());
        qint64 covered = 0;
        for (const auto& [first, end] : ranges) {
            ASSERT_EQ(first, covered)
                << "a gap or an overlap at " << covered << " (event " << events << ")";
            covered = end;
        }
        ASSERT_EQ(covered, job->FileLength) << "event " << events;
        EXPECT_EQ(job->BytesRead, controller.map().Total());
    }

    // The controller's clock moves `msPerTurn` with every turn of the server, and the pace
    // checks run after each: a turn of `bytesPerTurn` is then a rate the test chooses. The
    // disk is taken as endless: a turn in which connections are held back for it costs no
    // time.
    void useTurnClock(qint64 msPerTurn) {
        job->controller().setClock([this] { return clockMs; });
        server->afterTurn = [this, msPerTurn] {
            if (!server->anyHeld()) clockMs += msPerTurn;
            job->controller().paceTick();
        };
    }

    // run(), with the turn clock: the time when the last byte arrived.
    qint64 runUntilReceived(qint64 bytesPerTurn) {
        qint64 doneAt = -1;
        const auto turn = server->afterTurn;
        server->afterTurn = [&, turn] {
            turn();
            if (doneAt < 0 && job->FileLength > 0 && job->BytesRead >= job->FileLength)
                doneAt = clockMs;
        };
        run(bytesPerTurn);
        return doneAt;
    }

    // Turns of the server until the job stops (and the writer has finished with it).
    void run(qint64 bytesPerTurn, int maxTurns = 100000) {
        ASSERT_TRUE(server->runJob(*job, bytesPerTurn, maxTurns));
    }

    QByteArray workFileData() const {
        return test::readFile(home.path() + "/file.bin.Vantrel").left(job->FileLength);
    }

    test::TempHome home;
    TDataRec settings;
    DiskWriter writer;
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<TDClass> job;
    int events = 0;
    qint64 clockMs = 0;  // with useTurnClock
};

TEST_F(SegmentControllerTest, TheFileIsCutIntoSectionsAndEveryByteArrivesOnce) {
    const qint64 size = 10 * 1024 * 1024 + 17;
    prepare(size, 8);
    run(64 * 1024);
    EXPECT_TRUE(JobIsComplete(*job));
    EXPECT_EQ(server->served, size);  // nothing fetched twice
    EXPECT_GE(server->workers.size(), 8);
    EXPECT_TRUE(workFileData() == test::patternBytes(0, size));
    for (const auto& worker : server->workers) {
        if (worker) {
            EXPECT_LE(worker->RegetTo() - worker->RegetPos() + 1, 8 * 1024 * 1024);
        }
    }
}

TEST_F(SegmentControllerTest, FastConnectionsHelpSlowOnesWithoutOverlap) {
    // Sections longer than a request: a helper takes over beyond a running request.
    const qint64 size = 20 * 1024 * 1024;
    prepare(size, 2);
    // The first connection is ten times faster than the other.
    server->speed = [this](const FakeWorker& w) { return &w == server->workers.at(0) ? 1.0 : 0.1; };
    run(256 * 1024);
    EXPECT_TRUE(JobIsComplete(*job));
    EXPECT_EQ(server->served, size);
    // The fast connection went on in the slow one's section.
    EXPECT_GE(server->workers.at(0)->requestStarts.last(), size / 2);
    EXPECT_TRUE(workFileData() == test::patternBytes(0, size));
}

TEST_F(SegmentControllerTest, AWholeAnswerToTheFirstRangeMeansOneConnection) {
    const qint64 size = 3 * 1024 * 1024;
    prepare(size, 8);
    server->ranges = false;
    run(100 * 1024);
    EXPECT_TRUE(JobIsComplete(*job));
    EXPECT_EQ(server->workers.size(), 1);
    EXPECT_EQ(server->served, size);
    EXPECT_FALSE(job->flCanResume);
}

// Without ranges a broken transfer cannot go on from where it broke: the file starts over,
// and only when the settings allow that.
TEST_F(SegmentControllerTest, ABrokenWholeFileStartsOverOnlyWhenAllowed) {
    const qint64 size = 3 * 1024 * 1024;
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "restart allowed" : "restart not allowed");
        settings.DoNotRestartFromBeginning = !allowed;
        PublishSettings(settings);
        prepare(size, 4);
        server->ranges = false;
        bool broken = false;
        server->breaksBefore = [&](const FakeWorker& w) {
            const bool now = !broken && w.CurPos() > size / 2;
            broken = broken || now;
            return now;
        };
        run(100 * 1024);
        EXPECT_TRUE(broken);
        EXPECT_EQ(JobIsComplete(*job), allowed);
        if (allowed) {
            EXPECT_EQ(server->workers.size(), 1);
            EXPECT_GT(server->served, size);
            EXPECT_TRUE(workFileData() == test::patternBytes(0, size));
        }
        QFile::remove(home.path() + "/file.bin.Vantrel");
    }
}

TEST_F(SegmentControllerTest, ABrokenTransferGoesOnFromWhereItStopped) {
    const qint64 size = 2 * 1024 * 1024;
    prepare(size, 4);
    int breaks = 0;
    server->breaksBefore = [&](const FakeWorker& w) {
        // The second connection breaks once, in the middle of its section.
        const bool now = breaks == 0 && server->workers.indexOf(const_cast<FakeWorker*>(&w)) == 1 &&
                         w.CurPos() > w.RegetPos() + 100000;
        breaks += now;
        return now;
    };
    run(50000);
    EXPECT_EQ(breaks, 1);
    EXPECT_TRUE(JobIsComplete(*job));
    EXPECT_TRUE(workFileData() == test::patternBytes(0, size));
}

TEST_F(SegmentControllerTest, AServerThatClosesOneByteShortIsNotDone) {
    const qint64 size = 100000;
    prepare(size, 1);
    int breaks = 0;
    server->breaksBefore = [&](const FakeWorker& w) {
        const bool now = w.CurPos() == size - 1;
        breaks += now;
        return now;
    };
    server->speed = [&](const FakeWorker& w) {
        return std::min(1.0, double(size - 1 - w.CurPos()) / (size - 1));
    };
    run(size - 1, 50);
    // Every attempt ends one byte short: the job ends incomplete, and says why.
    EXPECT_FALSE(JobIsComplete(*job));
    EXPECT_EQ(job->FileLength, size);
    EXPECT_EQ(job->ErrorText, MessageFill(195).s("file.bin").text());
    EXPECT_GT(breaks, 1);
}

// A download behind a redirect: the first request follows it, and every later request goes
// straight to the address that answered (a link that works once keeps working, and a chain of
// redirects is counted per request, not per connection).
TEST_F(SegmentControllerTest, LaterRequestsGoToTheAddressThatAnswered) {
    const qint64 piece = 64 * 1024;
    const qint64 size = 30 * piece + 5;
    prepare(size, 1);
    server->maxAnswerBytes = piece;
    QStringList asked;
    server->override = [&](const FakeWorker& w) -> QByteArray {
        asked << w.GetURL();
        if (w.GetURL() == "http://host/file.bin") return "302 Location: http://cdn/file.bin\r\n";
        return {};
    };
    run(piece);
    EXPECT_TRUE(JobIsComplete(*job)) << job->ErrorText.toStdString();
    EXPECT_EQ(server->workers.size(), 1);
    ASSERT_GT(asked.size(), 30);
    EXPECT_EQ(asked.mid(0, 2), QStringList({"http://host/file.bin", "http://cdn/file.bin"}));
    EXPECT_EQ(asked.count("http://host/file.bin"), 1);
    EXPECT_EQ(job->CurrentURL(), "http://cdn/file.bin");
    EXPECT_EQ(job->URL(), "http://host/file.bin");
    EXPECT_TRUE(workFileData() == test::patternBytes(0, size));
}

TEST_F(SegmentControllerTest, FailuresBeforeAnyDataWalkTheAlternates) {
    prepare(50000, 1);
    job->AddAlternate("http://mirror1/file.bin");
    job->AddAlternate("http://mirror2/file.bin");
    job->AlternateIndex = 0;
    QStringList asked;
    server->failure = [&](FakeWorker& w) {
        asked << w.GetURL();
        return THTTPClient::kDoneError;
    };
    run(1000, 200);
    EXPECT_FALSE(JobIsComplete(*job));
    ASSERT_GE(asked.size(), 4);
    EXPECT_EQ(asked.mid(0, 4), QStringList({"http://mirror1/file.bin", "http://mirror2/file.bin",
                                            "http://mirror1/file.bin", "http://mirror2/file.bin"}));
}

TEST_F(SegmentControllerTest, AServerAskingForFewerConnectionsStillGetsTheWholeFileCovered) {
    const qint64 size = 5 * 1024 * 1024 + 3;
    for (const QByteArray& wanted : {QByteArray("3"), QByteArray("100000")}) {
        prepare(size, 16);
        server->extraHeaders = "MaxConnections: " + wanted + "\r\n";
        run(128 * 1024);
        EXPECT_TRUE(JobIsComplete(*job)) << wanted.toStdString();
        EXPECT_EQ(server->served, size) << wanted.toStdString();
        EXPECT_LE(server->workers.size(), TDClass::kMaxThreads);
        // No completion runs here: the next round must not resume this round's work file.
        ASSERT_TRUE(QFile::remove(home.path() + "/file.bin.Vantrel"));
    }
}

TEST_F(SegmentControllerTest, ALaterSectionOfAnotherVersionStartsTheFileOver) {
    const qint64 size = 3 * 1024 * 1024;
    prepare(size, 4);
    bool changed = false;
    server->override = [&](const FakeWorker& w) -> QByteArray {
        // The third request finds a file of another size: the total in its range differs.
        if (!changed && server->workers.size() >= 3 && &w == server->workers.at(2)) {
            changed = true;
            server->size = size + 1000;
            server->seed = 2;
        }
        return {};
    };
    run(64 * 1024);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(JobIsComplete(*job));
    EXPECT_EQ(job->FileLength, size + 1000);
    EXPECT_TRUE(workFileData() == test::patternBytes(0, size + 1000, 2));
}

TEST_F(SegmentControllerTest, StopSavesAnIndexThatResumesWhereTheRunStopped) {
    const qint64 size = 6 * 1024 * 1024;
    prepare(size, 4);
    job->Start();
    for (int turn = 0; turn < 6; ++turn) {
        server->answerAll();
        server->turn(64 * 1024);
    }
    const qint64 before = job->BytesRead;
    ASSERT_GT(before, 0);
    job->StatusKind = JobStatus::kUserStopped;
    job->Stop();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !job->Running(); }, 10000));

    // A new run of the same job fetches only what is missing. Every index it writes on the
    // way holds the sections still missing: killed at any moment, nothing received is lost.
    server->served = 0;
    job->StatusKind = JobStatus::kIdle;
    job->Start();
    QByteArray wrongIndex;  // an index read whole (not while being written) that loses data
    // Watched for a second: the first index of the run is written at once.
    (void)QTest::qWaitFor(
        [&] {
            const JobIndex index = JobIndex::read(*job);
            if (index.found && index.problem.isEmpty() &&
                (index.sections.sections.isEmpty() ||
                 index.index.ReadNumber(TIndFile::kFileSection, u"BytesRead", -1) != before))
                wrongIndex = index.index.EmbeddedText();
            return !wrongIndex.isEmpty();
        },
        1000);
    EXPECT_TRUE(wrongIndex.isEmpty()) << wrongIndex.toStdString();
    for (int round = 0; round < 100000 && job->Running(); ++round) {
        server->answerAll();
        server->turn(64 * 1024);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return !job->Running(); }, 10000));
    EXPECT_TRUE(JobIsComplete(*job));
    EXPECT_EQ(server->served, size - before);
    EXPECT_TRUE(workFileData() == test::patternBytes(0, size));
}

// A connection whose transfer ends inside Start ends the run inside Start: the job is not
// left counting a working connection, and OnStart never follows OnStop.
TEST_F(SegmentControllerTest, ATransferThatEndsInsideStartEndsTheRunCleanly) {
    class Instant : public FakeWorker {
    public:
        using FakeWorker::FakeWorker;
        bool Start(bool resume) override {
            FakeWorker::Start(resume);
            answer(200, "Content-Length: 0\r\n", 0, 0);
            return true;
        }
    };
    prepare(0, 1);
    job->controller().setWorkerFactory([this] { return std::make_unique<Instant>(*server); });
    QStringList order;
    QObject::connect(job.get(), &TDClass::OnStart, [&] { order << "start"; });
    QObject::connect(job.get(), &TDClass::OnStop, [&] { order << "stop"; });
    job->Start();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !job->Running(); }, 10000));
    EXPECT_EQ(order, QStringList{"stop"});
    EXPECT_EQ(job->HTTPWrk, 0);
    EXPECT_TRUE(JobIsComplete(*job));
}

// --- The end of the download ------------------------------------------------------------------
// A turn is 10 ms; 200 KiB a turn is 20 MiB/s.
constexpr qint64 kTurnMs = 10;
constexpr qint64 kFastTurn = 200 * 1024;

// The last eighth of the file trickles at 256 KiB/s per request, the rest comes at 20 MiB/s:
// connections that are done take the slow sections over, until each of them ends within about
// a second of the others. The finish time stays within a bound of the ideal, where all eight
// connections share the slow part from the start.
TEST_F(SegmentControllerTest, ASlowTailIsSharedByEveryConnection) {
    const qint64 size = 64 * 1024 * 1024;
    const qint64 tail = size - size / 8;
    prepare(size, 8);
    useTurnClock(kTurnMs);
    const double slow = 256.0 / (20 * 1024);
    server->speed = [&](const FakeWorker& w) { return w.RegetPos() >= tail ? slow : 1.0; };
    const qint64 doneAt = runUntilReceived(kFastTurn);
    EXPECT_TRUE(JobIsComplete(*job));
    EXPECT_TRUE(workFileData() == test::patternBytes(0, size));
    const double ideal =
        double(tail) / (8 * 20 * 1024 * 1024) + double(size - tail) / (8 * 256 * 1024);
    const double took = double(doneAt) / 1000;
    EXPECT_LT(took, ideal * 1.15) << "took " << took << " s, ideal " << ideal << " s";
    // Splits cut slow requests where little is on its way: nearly nothing fetched twice.
    EXPECT_LT(server->served, size + size / 100);
}

// A connection that stays open and sends nothing is raced from its front after a few
// seconds, not waited for until its time-out; it is cut once the racer delivers.
TEST_F(SegmentControllerTest, ASilentConnectionIsRacedAndCut) {
    const qint64 size = 16 * 1024 * 1024;
    prepare(size, 4);
    useTurnClock(kTurnMs);
    FakeWorker* quiet = nullptr;
    server->speed = [&](const FakeWorker& w) {
        if (!quiet && server->workers.size() == 4 && &w == server->workers.at(2) &&
            w.CurPos() > w.RegetPos() + 300000)
            quiet = const_cast<FakeWorker*>(&w);
        return &w == quiet ? 0.0 : 1.0;
    };
    const qint64 doneAt = runUntilReceived(64 * 1024);
    ASSERT_NE(quiet, nullptr);
    EXPECT_TRUE(JobIsComplete(*job));
    EXPECT_TRUE(workFileData() == test::patternBytes(0, size));
    EXPECT_EQ(server->served, size);  // the racer began where the silent one stopped
    EXPECT_LT(doneAt, 5000);
    EXPECT_FALSE(quiet->Busy());  // cut, not left to its time-out
}

// Races decided either way: the connection taken over wakes up and keeps its lead (the racer
// delivers only what that connection already had, and is cut when the section is done), or
// it wakes up slower and is overtaken. Every byte is handed over once, and the invariant
// holds after every event of both.
TEST_F(SegmentControllerTest, ARaceIsWonByWhoeverDeliversFirst) {
    for (const bool ownerWins : {true, false}) {
        SCOPED_TRACE(ownerWins ? "the owner keeps its lead" : "the racer overtakes");
        clockMs = 0;
        const qint64 size = 8 * 1024 * 1024;
        prepare(size, 2);
        useTurnClock(kTurnMs);
        QStringList races;
        qint64 raceAt = -1;
        QObject::connect(job.get(), &TDClass::OnLog,
                         [&](TDClass*, const QString&, int, int, int, const QString& text) {
                             if (text.startsWith("Racing") || text.startsWith("Took over"))
                                 races << text.section(' ', 0, 1);
                             if (raceAt < 0 && !races.isEmpty()) raceAt = clockMs;
                         });
        const FakeWorker* owner = nullptr;
        server->speed = [&](const FakeWorker& w) {
            const bool second = server->workers.size() >= 2 && &w == server->workers.at(1);
            if (!owner && second && w.CurPos() > w.RegetPos() + 500000) owner = &w;
            const bool racing = raceAt >= 0;
            // The owner wakes with the race; the racer is first or last to deliver.
            if (&w == owner) return !racing ? 0.0 : ownerWins ? 1.0 : 0.05;
            if (!racing) return 1.0;
            if (ownerWins) return clockMs < raceAt + 5 * kTurnMs ? 0.0 : 0.05;
            return 1.0;
        };
        run(64 * 1024);
        ASSERT_NE(owner, nullptr);
        EXPECT_TRUE(JobIsComplete(*job));
        EXPECT_TRUE(workFileData() == test::patternBytes(0, size));
        EXPECT_EQ(races, ownerWins ? QStringList{"Racing HTTP1"}
                                   : QStringList({"Racing HTTP1", "Took over"}));
        QFile::remove(home.path() + "/file.bin.Vantrel");
    }
}

// A small file that arrives slowly is split too: the first request would take all of it.
TEST_F(SegmentControllerTest, ASlowSmallFileIsSplit) {
    const qint64 size = 1024 * 1024;
    prepare(size, 4);
    useTurnClock(kTurnMs);
    server->speed = [](const FakeWorker&) { return 0.01; };  // 200 KiB/s
    run(kFastTurn);
    EXPECT_TRUE(JobIsComplete(*job));
    EXPECT_TRUE(workFileData() == test::patternBytes(0, size));
    EXPECT_GE(server->workers.size(), 3);
    EXPECT_LT(server->served, size + size / 20);
}

}  // namespace
}  // namespace vantrel
