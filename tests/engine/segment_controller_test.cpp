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

    // A new run of the same job fetches only what is missing.
    server->served = 0;
    job->StatusKind = JobStatus::kIdle;
    run(64 * 1024);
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

}  // namespace
}  // namespace vantrel
