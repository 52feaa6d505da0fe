// The queue and the speed limits against a real server: downloads from a private nginx on
// loopback, through the download manager as the program runs it.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>

#include "common/settings_record.h"
#include "engine/download_job.h"
#include "shell/download_manager.h"
#include "support/nginx_test.h"
#include "support/pattern_bytes.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

namespace vantrel {
namespace {

// Builds a DownloadManager from settings published for a temporary home and adds jobs the way the
// program does: createJob, the address, a fixed file name and a thread count, then listJob. The
// constructor publishes folders and defaults with the queue off, makeManager publishes the
// settings again so a test's changes reach the new manager, and the destructor publishes empty
// settings. Tests poll each job's Completed or Running flag with waitUntil and compare the saved
// files with the pattern bytes nginx served.
class QueueAgainstNginx : public ::testing::Test {
protected:
    QueueAgainstNginx() {
        settings.DefFolder = home.path() + "/downloads/";
        settings.DataFolder = home.dataHome() + "/";
        settings.AddOnTop = false;
        settings.EnableSounds = false;
        settings.OverwriteMode = 1;
        settings.UseDownloadQueue = false;
        PublishSettings(settings);
    }
    ~QueueAgainstNginx() override { PublishSettings(TDataRec{}); }

    // Settings are published before the manager is made, so a test changes settings first and then
    // calls this; a second call replaces the previous manager.
    void makeManager() {
        PublishSettings(settings);
        manager = std::make_unique<DownloadManager>();
        manager->start();
    }
    TDClass* add(const QString& url, const QString& name, int threads) {
        TDClass* job = manager->createJob();
        job->SetURL(url);
        job->FName = name;
        job->flNameChanged = true;
        job->Threads = threads;
        manager->listJob(job);
        return job;
    }
    // One line per job with name, status, bytes read, length and error text, printed when a wait
    // times out.
    static std::string describe(const QList<TDClass*>& jobs) {
        QString text;
        for (const TDClass* job : jobs)
            text += QStringLiteral("%1: status %2, %3 of %4 bytes, %5\n")
                        .arg(job->FName)
                        .arg(job->StatusKind)
                        .arg(job->BytesRead)
                        .arg(job->FileLength)
                        .arg(job->ErrorText);
        return text.toStdString();
    }
    bool allDone(const QList<TDClass*>& jobs, int timeoutMs) {
        return test::waitUntil(
            [&] {
                return std::all_of(jobs.begin(), jobs.end(),
                                   [](const TDClass* job) { return !job->Running(); });
            },
            timeoutMs);
    }
    QByteArray downloaded(const QString& name) const {
        return test::readFile(settings.DefFolder + name);
    }

    test::TempHome home;
    TDataRec settings;
    std::unique_ptr<DownloadManager> manager;
};

using QueueNginxTest = test::WithNginx<QueueAgainstNginx>;

TEST_F(QueueNginxTest, ThreeDownloadsWithALimitOfTwo) {
    test::NginxServer::Options options;
    options.limitRate = "2m";  // slow enough for the downloads to overlap
    ASSERT_NO_FATAL_FAILURE(startNginx(options));
    constexpr qint64 kSize = 3 * 1024 * 1024 + 17;
    // With three jobs and two places, the third must wait for one of the first two to stop.
    settings.MaximumActiveDownloads = 2;
    makeManager();
    QList<TDClass*> jobs;
    for (const char* name : {"one.bin", "two.bin", "three.bin"}) {
        ASSERT_TRUE(nginx.addPatternFile(QString("/") + name, kSize));
        jobs << add(nginx.url(QString("/") + name), name, 2);
    }
    int runningNow = 0;
    int mostRunning = 0;
    // runningNow counts starts minus stops and mostRunning keeps its peak, which must reach 2 and
    // never 3.
    QObject::connect(manager.get(), &DownloadManager::jobStarted,
                     [&] { mostRunning = std::max(mostRunning, ++runningNow); });
    QObject::connect(manager.get(), &DownloadManager::jobStopped, [&] { --runningNow; });
    // Before anything runs, both places of the limit are reported free.
    EXPECT_EQ(manager->startAllowed(), 2);
    ASSERT_TRUE(test::waitUntil(
        [&] { return std::all_of(jobs.begin(), jobs.end(), [](auto* j) { return j->Completed; }); },
        60000))
        << describe(jobs);
    EXPECT_EQ(mostRunning, 2);
    for (const char* name : {"one.bin", "two.bin", "three.bin"})
        EXPECT_TRUE(downloaded(name) == test::patternBytes(0, kSize)) << name;
}

// The limit holds: however many connections, a download of S bytes at L bytes a second takes
// at least about S / L seconds (the first seconds may read up to twice the limit ahead).
TEST_F(QueueNginxTest, TheProgramsLimitAndADownloadsOwnLimitHold) {
    ASSERT_NO_FATAL_FAILURE(startNginx());
    // 2097152 bytes at 524288 bytes a second, less two seconds read ahead: at least (2097152 -
    // 1048576) * 1000 / 524288 = 2000 ms.
    constexpr qint64 kSize = 4 * 512 * 1024;
    constexpr qint64 kLimit = 512 * 1024;
    ASSERT_TRUE(nginx.addPatternFile("/global.bin", kSize));
    // own.bin uses a different pattern from global.bin, so saving one file's bytes under the
    // other's name would show.
    ASSERT_TRUE(nginx.addPatternFile("/own.bin", kSize, 2));

    // SpeedMode 2 is expected to select kLimit, the third entry of spTable.
    settings.spTable = {1024, 3072, static_cast<int>(kLimit), -1};
    settings.SpeedMode = 2;
    makeManager();
    // Eight connections must share the one limit rather than each getting it.
    TDClass* global = add(nginx.url("/global.bin"), "global.bin", 8);
    QElapsedTimer elapsed;
    elapsed.start();
    manager->startSelected({global});
    ASSERT_TRUE(allDone({global}, 60000)) << describe({global});
    EXPECT_TRUE(global->Completed);
    EXPECT_GE(elapsed.elapsed(), (kSize - 2 * kLimit) * 1000 / kLimit);
    EXPECT_TRUE(downloaded("global.bin") == test::patternBytes(0, kSize));

    settings.SpeedMode = 3;  // no limit for the program, one for the download
    makeManager();
    TDClass* own = add(nginx.url("/own.bin"), "own.bin", 8);
    // The download's own limit is set after it is listed but before it is started.
    own->SpeedLimit = kLimit;
    elapsed.restart();
    manager->startSelected({own});
    ASSERT_TRUE(allDone({own}, 60000)) << describe({own});
    EXPECT_TRUE(own->Completed);
    EXPECT_GE(elapsed.elapsed(), (kSize - 2 * kLimit) * 1000 / kLimit);
    EXPECT_TRUE(downloaded("own.bin") == test::patternBytes(0, kSize, 2));
}

}  // namespace
}  // namespace vantrel
