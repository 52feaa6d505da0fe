// Times the queue's work on a big list: 10,000 downloads, 2,000 of them queued, 16 running
// (against scripted servers that never answer), 1,000 scheduled daily. Not a test: it prints
// medians and tails for the record.
//
//   queue_benchmark [ROUNDS]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "../engine/fake_network.h"
#include "../shell/fake_clock.h"
#include "common/settings_record.h"
#include "engine/download_job.h"
#include "engine/segment_controller.h"
#include "shell/download_manager.h"

using namespace vantrel;

namespace {

// Timings of one step in milliseconds; at sorts them in place and picks one by quantile.
struct Figures {
    std::vector<double> ms;
    void add(double value) { ms.push_back(value); }
    double at(double quantile) {
        std::sort(ms.begin(), ms.end());
        // The index is floor(quantile × count), capped at the last element: with 200 values, 0.5
        // takes index 100 and 1.0 the maximum, and an empty list gives 0.
        return ms.empty() ? 0 : ms[std::min(ms.size() - 1, size_t(quantile * ms.size()))];
    }
};

double since(const QElapsedTimer& timer) {
    // Converts nanoseconds to milliseconds, keeping the fraction.
    return timer.nsecsElapsed() / 1e6;
}

void print(const char* what, Figures& figures) {
    // Prints one table row: median, 99th percentile, maximum and sample count.
    std::printf("| %-44s | %8.3f | %8.3f | %8.3f | %5zu |\n", what, figures.at(0.5),
                figures.at(0.99), figures.at(1.0), figures.ms.size());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // With no argument there are 200 rounds; a zero, negative or non-numeric argument gives 1.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    QTemporaryDir home;
    TDataRec settings;
    settings.DefFolder = home.path() + "/";
    settings.DataFolder = home.path() + "/data/";
    settings.UseDownloadQueue = true;
    settings.MaximumActiveDownloads = 16;
    settings.AddOnTop = false;
    settings.EnableSounds = false;
    settings.Attempts = 1;
    // The settings are published before the manager is built, so it starts with the queue on and
    // at most 16 active downloads.
    PublishSettings(settings);

    test::FakeClock clock;
    DownloadManager manager(DownloadManager::Services{.clock = &clock});
    manager.start();
    test::FakeServer server(1 << 20);
    std::vector<TDClass*> jobs;
    for (int i = 0; i < 10000; ++i) {
        TDClass* job = manager.createJob();
        job->SetURL(QStringLiteral("http://host/f%1").arg(i));
        job->FName = QStringLiteral("f%1").arg(i);
        job->flNameChanged = true;
        job->Threads = 1;
        job->controller().setWorkerFactory([&server] { return server.makeWorker(); });
        // Jobs 2000 to 2999 get a daily time taken as a fraction of the day from a minute index:
        // job 2000 has 2000 mod 1440 = 560, so 560/1440 of the day.
        if (i >= 2000 && i < 3000) {
            job->SetSchedule(true);
            job->SchedMode = 1;
            job->SchedTime = (i % 1440) / 1440.0;
        } else if (i >= 3000) {
            // Finished long ago: never a candidate, always scanned.
            job->Completed = true;
        }
        manager.listJob(job);
        jobs.push_back(job);
    }
    // Only the first 2000 jobs enter the queue, and startAllowed then fills the 16 slots from it.
    for (int i = 0; i < 2000; ++i)
        manager.AddToQueue(jobs[i]);
    manager.startAllowed();
    std::fprintf(stderr, "running %d, queued %d\n", manager.CurrentActivity(),
                 manager.queue().size());

    std::printf("| step (10,000 jobs, 2,000 queued, 16 running) | median ms | p99 ms | max ms | n |\n");
    std::printf("|---|---:|---:|---:|---:|\n");

    Figures tick;
    Figures second;
    for (int i = 0; i < rounds * 4; ++i) {
        // Within one minute of the wall clock: quarter-second ticks, a second step every 4th.
        clock.monotonic += 250;
        QElapsedTimer timer;
        timer.start();
        manager.tick();
        ((i % 4 == 3) ? second : tick).add(since(timer));
        QCoreApplication::processEvents();
    }
    print("tick (250 ms)", tick);
    print("tick with the second step", second);

    Figures minute;
    for (int i = 0; i < rounds; ++i) {
        // Each round moves the wall clock a full minute, so the minute step runs and checks all
        // 1,000 schedules.
        clock.wall = clock.wall.addSecs(60);
        clock.monotonic += 60000;
        QElapsedTimer timer;
        timer.start();
        manager.tick();
        minute.add(since(timer));
        // Schedules that started: stop them again so the list stays as it was.
        QList<TDClass*> scheduledRunning;
        for (int j = 2000; j < 3000; ++j)
            if (jobs[size_t(j)]->Running()) scheduledRunning << jobs[size_t(j)];
        manager.stopSelected(scheduledRunning);
        for (TDClass* job : scheduledRunning)
            job->StatusKind = JobStatus::kIdle;
        QCoreApplication::processEvents();
    }
    print("tick with the minute step (1,000 daily)", minute);

    Figures scan;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        // A limit of 17 leaves one free slot above the 16 running, which makes the manager look
        // for a candidate.
        settings.MaximumActiveDownloads = 17;
        PublishSettings(settings);
        // Nothing is left to start: every job is scanned and none is taken.
        for (int j = 0; j < 2000; ++j)
            if (!jobs[size_t(j)]->Running()) jobs[size_t(j)]->StatusKind = JobStatus::kUserStopped;
        // The timer starts only after the statuses are set, so only the scan itself is measured.
        timer.restart();
        manager.StartMostPriorityDownload();
        scan.add(since(timer));
        for (int j = 0; j < 2000; ++j)
            if (!jobs[size_t(j)]->Running()) jobs[size_t(j)]->StatusKind = JobStatus::kIdle;
        settings.MaximumActiveDownloads = 16;
        PublishSettings(settings);
    }
    print("StartMostPriorityDownload, nothing to start", scan);

    Figures start;
    for (int i = 0; i < rounds; ++i) {
        settings.MaximumActiveDownloads = 17;
        PublishSettings(settings);
        QElapsedTimer timer;
        timer.start();
        manager.StartMostPriorityDownload();
        start.add(since(timer));
        QList<TDClass*> extra;
        // Once 17 jobs run, the first running job in list order is stopped, bringing the count
        // back to 16 for the next round.
        for (TDClass* job : jobs)
            if (job->Running() && extra.isEmpty() && manager.CurrentActivity() > 16) extra << job;
        settings.MaximumActiveDownloads = 16;
        PublishSettings(settings);
        manager.stopSelected(extra);
        for (TDClass* job : extra)
            job->StatusKind = JobStatus::kIdle;
        QCoreApplication::processEvents();
    }
    print("StartMostPriorityDownload, one start", start);

    Figures top;
    // At most 50 rounds, each moving the queue's last 1000 entries.
    for (int i = 0; i < std::min(rounds, 50); ++i) {
        QList<TDClass*> last;
        // queued refers to the queue's own list, which ChangePriority reorders, so the rows are
        // copied into last before the call.
        const QList<TDClass*>& queued = manager.queue().jobs();
        for (int j = queued.size() - 1000; j < queued.size(); ++j)
            last << queued.at(j);
        QElapsedTimer timer;
        timer.start();
        manager.ChangePriority(last, DownloadQueue::Command::kIncrease, true);
        top.add(since(timer));
    }
    print("1,000 rows to the queue's top", top);
    return 0;
}
