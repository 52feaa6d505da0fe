/*
 * Tests ImportTest, which checks a file imported into a job against its server: it requests bytes
 * from the local file's size on and sorts the answer into kResumable, kNoRanges, kComplete or
 * kFailed, filling the job's FileLength, Completed and ErrorText. FaultServer plays the server
 * with scripted raw replies per connection or per request. After kResumable, makeResumable turns
 * the local file into a work file with a job index, and a FakeServer run of the job then has to
 * fetch only the missing rest.
 */
#include "engine/import_test.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>

#include "common/message_table.h"
#include "common/settings_record.h"
#include "engine/completion_test.h"
#include "engine/disk_writer.h"
#include "engine/download_job.h"
#include "engine/job_index.h"
#include "engine/segment_controller.h"
#include "fake_network.h"
#include "support/fault_server.h"
#include "support/pattern_bytes.h"
#include "support/scoped_settings.h"
#include "support/temp_home.h"

namespace vantrel {
namespace {

using Result = ImportTest::Result;

constexpr qint64 kHave = 3000;  // what the imported file holds
constexpr qint64 kSize = 200000;

class ImportTestTest : public ::testing::Test {
protected:
    // Settings are published before each test so the engine reads these folders and attempt
    // counts; a zero pause keeps retries from slowing the test.
    void SetUp() override {
        settings.DefFolder = home.path() + "/";
        settings.DataFolder = home.dataHome() + "/";
        settings.MinHelpSize = 32768;
        settings.Attempts = 2;
        settings.PauseBetweenReconnect = 0;
        PublishSettings(settings);
        job.FFolder = home.path() + "/";
        job.FName = "file.bin";
        job.Threads = 4;
        job.UniID = 7;
        job.Imported = true;
    }

    QString local() const { return home.path() + "/file.bin"; }

    // Runs `test` against `server`'s /file.bin and returns its result.
    Result runTest(test::FaultServer& server, ImportTest& test) {
        job.SetURL(server.url("/file.bin"));
        job.UpdateProtocol();
        QSignalSpy finished(&test, &ImportTest::finished);
        test.start();
        if (finished.isEmpty()) {
            EXPECT_TRUE(finished.wait(5000));
        }
        EXPECT_EQ(finished.size(), 1);
        return finished.isEmpty() ? Result::kStopped : finished.first().first().value<Result>();
    }

    test::ScopedSettings restoreSettings;
    test::TempHome home;
    TDataRec settings;
    TDClass job;
    ImportTest importTest{job};
};

// A 206 answer for the bytes from kHave to the end; for size 200000 it says "bytes
// 3000-199999/200000" and carries 197000 bytes of pattern data.
QByteArray partial(qint64 size) {
    return test::HttpReply(206)
        .header("Content-Range", QByteArray("bytes %1-%2/%3")
                                     .replace("%1", QByteArray::number(kHave))
                                     .replace("%2", QByteArray::number(size - 1))
                                     .replace("%3", QByteArray::number(size)))
        .body(test::patternBytes(kHave, size - kHave))
        .bytes();
}

TEST_F(ImportTestTest, TheAnswerToARequestFromTheFileEndDecides) {
    const struct {
        const char* name;
        QByteArray reply;
        Result result;
        qint64 fileLength;
    } cases[] = {
        {"ranges", partial(kSize), Result::kResumable, kSize},
        {"whole file only", test::HttpReply(200).body(test::patternBytes(0, kSize)).bytes(),
         Result::kNoRanges, kSize},
        // Nothing from the file's size on: the imported file has every byte.
        {"complete", test::HttpReply(416).header("Content-Range", "bytes */3000").bytes(),
         Result::kComplete, kHave},
        {"not found", test::HttpReply(404).body("gone").bytes(), Result::kFailed, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same 3000-byte local file and a job reset to an unknown
        // length.
        test::writeFile(local(), test::patternBytes(0, kHave));
        job.FileLength = -1;
        job.Completed = false;
        job.ErrorText.clear();
        test::FaultServer server;
        // stall keeps the connection open after the reply, so the result comes from the answer and
        // not from the connection closing.
        server.onConnection(test::FaultScript().expectRequest().send(c.reply).stall());
        ImportTest test(job);
        EXPECT_EQ(runTest(server, test), c.result);
        // The first byte the file lacks is at its size.
        EXPECT_EQ(test::headerValue(server.requests().value(0), "Range"), "bytes=3000-");
        // The length comes from the answer: the total in Content-Range, the 200 body, or the 416
        // answer's 3000; a 404 leaves it unknown at -1.
        EXPECT_EQ(job.FileLength, c.fileLength);
        EXPECT_EQ(job.Completed, c.result == Result::kComplete);
        EXPECT_EQ(job.ErrorText.contains("404"), c.result == Result::kFailed)
            << job.ErrorText.toStdString();
        // Whatever the result, the job leaves the testing state and has no HTTP workers left.
        EXPECT_NE(job.StatusKind, JobStatus::kTesting);
        EXPECT_EQ(job.HTTPWrk, 0);
    }
}

TEST_F(ImportTestTest, RedirectsAreFollowed) {
    test::writeFile(local(), test::patternBytes(0, kHave));
    test::FaultServer server;
    // The first request gets a 302 to /moved.bin, and any other request gets the partial answer.
    server.onRequest([&](const QByteArray& request) {
        if (request.startsWith("GET /file.bin "))
            return test::FaultScript().send(
                test::HttpReply(302).header("Location", "/moved.bin").bytes());
        return test::FaultScript().send(partial(kSize)).stall();
    });
    EXPECT_EQ(runTest(server, importTest), Result::kResumable);
    EXPECT_TRUE(server.requests().value(1).startsWith("GET /moved.bin "));
    // The request after the redirect asks from the file's end again.
    EXPECT_EQ(test::headerValue(server.requests().value(1), "Range"), "bytes=3000-");
}

TEST_F(ImportTestTest, AMissingFileFailsWithoutAsking) {
    test::FaultServer server;
    // Without a local file, the test fails before any connection is made, with message 166 naming
    // the file and the job stopped on an error.
    EXPECT_EQ(runTest(server, importTest), Result::kFailed);
    EXPECT_EQ(job.ErrorText, MessageFill(166).s("file.bin").text());
    EXPECT_EQ(job.StatusKind, JobStatus::kErrorStopped);
    EXPECT_EQ(server.connectionCount(), 0);
}

// The imported file becomes a work file whose index has the rest split between the
// connections, and a run of the job fetches only that rest.
TEST_F(ImportTestTest, AResumableFileGoesOnFromItsEnd) {
    test::writeFile(local(), test::patternBytes(0, kHave));
    test::FaultServer server;
    server.onConnection(test::FaultScript().expectRequest().send(partial(kSize)).stall());
    ASSERT_EQ(runTest(server, importTest), Result::kResumable);
    // makeResumable moves the local file away, so it no longer exists under its name.
    ASSERT_TRUE(importTest.makeResumable());
    EXPECT_FALSE(QFile::exists(local()));

    const JobIndex index = JobIndex::read(job);
    ASSERT_TRUE(index.found) << index.problem.toStdString();
    ASSERT_TRUE(index.sections.ok) << index.sections.error.toStdString();
    // The index records exactly the imported bytes as received.
    EXPECT_EQ(index.sections.received.Total(), kHave);
    ASSERT_GT(index.sections.sections.size(), 1);
    // Side by side from the file's end to its size (read from the highest number down), and
    // as many as the index counts.
    qint64 next = kSize;
    for (const TaskSection& section : index.sections.sections) {
        // Each section ends one byte before the start of the section read just before it, so
        // together they cover every byte from kHave to kSize - 1 with no gap or overlap.
        EXPECT_EQ(section.end, next - 1) << section.name.toStdString();
        next = section.start;
    }
    EXPECT_EQ(next, kHave);
    EXPECT_EQ(index.index.ReadNumber(u"FILE", u"Tasks", 0), index.sections.sections.size());

    test::FakeServer fake(kSize);
    DiskWriter writer;
    // The job's controller now gets its connections from the FakeServer and writes through a real
    // DiskWriter.
    job.controller().setWorkerFactory([&] { return fake.makeWorker(); });
    job.controller().setWriter(writer);
    ASSERT_TRUE(fake.runJob(job, 16 * 1024));
    EXPECT_TRUE(JobIsComplete(job));
    // Only the 197000 missing bytes are served; nothing below kHave is fetched again.
    EXPECT_EQ(fake.served, kSize - kHave);
    // Only the first kSize bytes of the work file are compared with the pattern data.
    EXPECT_TRUE(test::readFile(job.WorkFilePath()).left(kSize) == test::patternBytes(0, kSize));
}

}  // namespace
}  // namespace vantrel
