// Benchmarks of the organisation on a large history and a large site table: loading the
// history, building each order of its tree, searching it, the question whether an address was
// added before, a minute of completions, and matching an address among a thousand sites.
// Prints medians (and the 90th percentile) of repeated runs; not a test.
//
//   organise_bench [entries=100000] [sites=1000]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <ctime>

#include "common/ole_date.h"
#include "common/settings_record.h"
#include "engine/download_job.h"
#include "gui/history_tree_model.h"
#include "organise/download_history.h"
#include "organise/history_format.h"
#include "organise/site_address.h"
#include "organise/site_table.h"
#include "platform/system_io.h"
#include "support/memory_secret_store.h"
#include "support/memory_stored_values.h"

namespace vantrel {
namespace {

// An odd count gives a true middle: with 11 runs the median is sorted index 5, and the 90th
// percentile is index (11 * 9) / 10 = 9, the second slowest run.
constexpr int kRepeats = 11;

// One row of the report, all in milliseconds until report scales them.
struct Figures {
    double median = 0;  // wall time
    double p90 = 0;
    double cpu = 0;  // median CPU time of the whole process (all threads)
};

// CPU time used by all threads of the process since it started, in milliseconds; only the
// difference between two calls means anything.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // Seconds are turned into milliseconds, and nanoseconds into milliseconds.
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// On a shared machine the wall time follows the load of others; the process's CPU time shows
// the work itself.
Figures measure(const std::function<void()>& work, int repeats = kRepeats) {
    // The wall times and the CPU times are sorted apart, so the CPU median may come from a
    // different run than the wall median.
    std::vector<double> times;
    std::vector<double> cpu;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer clock;
        const double cpuBefore = processCpuMs();
        clock.start();
        work();
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        cpu.push_back(processCpuMs() - cpuBefore);
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    // With 11 repeats this returns times[5], times[9] and cpu[5].
    return {times[times.size() / 2], times[(times.size() * 9) / 10], cpu[cpu.size() / 2]};
}

// scale multiplies all three figures and unit only labels them; benchSites passes 1 with "µs"
// because each run does 1000 lookups.
void report(const char* what, const Figures& f, double scale = 1, const char* unit = "ms") {
    std::printf("| %-44s | %9.3f %s | %9.3f %s | %9.3f %s |\n", what, f.median * scale, unit,
                f.p90 * scale, unit, f.cpu * scale, unit);
    // Each row shows at once, even when the output goes to a pipe, while the slower measurements
    // after it still run.
    std::fflush(stdout);
}

// Eight hosts, matching random.bounded(8) below; seven types, matching random.bounded(7).
const char* const kHosts[] = {"cdimage.debian.org", "releases.ubuntu.com", "www.kernel.org",
                              "ftp.gnu.org",        "download.kde.org",    "github.com",
                              "mirror.example.net", "files.example.org"};
const char* const kTypes[] = {".iso", ".tar.xz", ".zip", ".deb", ".mp4", ".pdf", ".AppImage"};

// A history of `entries` downloads over the last two years, newest last.
QByteArray historyFile(int entries) {
    // A fixed seed builds the same history on every run, so figures of separate runs compare.
    QRandomGenerator random(7);
    QByteArray file;
    const double now = oleNow();
    for (int id = 1; id <= entries; ++id) {
        THistoryRecord r;
        r.ID = id;
        // The age falls linearly with the id: with 100000 entries, id 1 is about 730 days old, id
        // 50000 is 365 days old and the last id is now, so the file is in date order.
        r.Date = now - 730.0 * (entries - id) / entries;
        // Ids divisible by 5 are kAdded; all others are kCompletedResumable.
        r.State = id % 5 ? THistoryRecord::kCompletedResumable : THistoryRecord::kAdded;
        const QString host = QString::fromLatin1(kHosts[random.bounded(8)]);
        r.FileName = QStringLiteral("package-%1-%2%3")
                         .arg(id)
                         .arg(random.bounded(100))
                         .arg(QLatin1String(kTypes[random.bounded(7)]));
        r.URL = QStringLiteral("https://%1/pub/releases/%2/%3").arg(host).arg(id % 97).arg(r.FileName);
        // Only ids divisible by 3 get a comment, and it names the host, so a search for "kernel"
        // can match comments as well as addresses.
        r.Comment = id % 3 ? QString() : QStringLiteral("Release notes at %1").arg(host);
        r.Folder = QStringLiteral("/home/user/Downloads/");
        // Sizes range from 1000 to 1000 + 2^30 - 1 bytes.
        r.FileSize = 1000 + random.bounded(1 << 30);
        r.AverageSpeed = 100000 + random.bounded(10000000);
        // Entries are appended in id order, so the newest is last in the file.
        file += *HistoryFormat::encode(r);
    }
    return file;
}

// The history.dat written here stays in folder, so benchCompletions later opens this same file.
void benchHistory(const QString& folder, int entries) {
    test::MemoryStoredValues values;
    const QByteArray file = historyFile(entries);
    const QString path = folder + QStringLiteral("history.dat");
    {
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(file);
    }
    std::printf("\nHistory of %d entries (%.1f MiB)\n\n", entries, file.size() / 1048576.0);
    std::printf("| %-44s | %12s | %12s | %12s |\n|---|---:|---:|---:|\n", "operation",
                "wall median", "wall p90", "CPU median");

    // Reading the bytes alone, with a 1 GiB bound, is the floor that the load below cannot beat.
    report("read the file alone (baseline)", measure([&] { readFileBounded(path, 1LL << 30); }));
    DownloadHistory history(folder, values);
    report("load (read, parse, into memory)", measure([&] {
               // Unloading first makes each repeat parse the whole file again instead of finding
               // it loaded.
               history.Unload();
               history.Load();
               // Loading finishes through the event loop, so the run spins events until isLoaded
               // turns true.
               while (!history.isLoaded())
                   QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
           }));

    HistoryTreeModel model(history);
    using Order = HistoryGrouping::Order;
    for (const auto& [name, order] :
         {std::pair("tree by date", Order::kByDate), std::pair("tree by server", Order::kByServer),
          std::pair("tree by file name", Order::kByFileName)}) {
        // The order is set outside measure, so only the rebuild is timed.
        model.setOrder(order);
        report(name, measure([&] { model.rebuild(); }));
    }
    model.setOrder(Order::kByDate);
    report("search \"kernel\"", measure([&] { history.Search(QStringLiteral("kernel")); }));
    // Each run narrows the tree and then clears the filter, so the figure covers both rebuilds.
    report("filter field \"kernel\" (tree narrowed)", measure([&] {
               model.setFilter(QStringLiteral("kernel"));
               model.setFilter(QString());
           }));
    // This is a prefix shared by the kernel.org entries whose id % 97 is 5, not a whole address in
    // the history.
    const QString address = QStringLiteral("https://www.kernel.org/pub/releases/5/package-");
    report("already in history? (file scan)", measure([&] { history.FindForAddress(address); }));
}

void benchCompletions(const QString& folder, int entries) {
    test::MemoryStoredValues values;
    DownloadHistory history(folder, values);
    const QString path = history.path();
    // A new inode under the same path means the file was replaced rather than written in place,
    // and that is counted as one rewrite.
    const auto inode = [&] {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_ino;
    };
    // 1000 completions spread over a minute, with the event loop's lateness measured by a
    // 1 ms timer meanwhile, and the rewrites counted as new files under the name.
    constexpr int kCompletions = 1000;
    constexpr int kMinuteMs = 60000;
    int done = 0;
    int rewrites = 0;
    auto lastInode = inode();
    std::vector<double> lateness;
    QElapsedTimer clock;
    clock.start();
    // 0 means no tick has run yet, so the first tick records no lateness.
    qint64 expected = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // Lateness is how far past its due time (1 ms after the previous tick) this tick ran,
        // never below 0, in milliseconds.
        if (expected) lateness.push_back(std::max<qint64>(0, now - expected) / 1e6);
        expected = now + 1000000;
        // The inode is compared once a tick, so two replacements within one tick count as one.
        if (inode() != lastInode) {
            lastInode = inode();
            ++rewrites;
        }
    });
    tick.start(1);
    QTimer completions;
    QObject::connect(&completions, &QTimer::timeout, [&] {
        TDClass job;
        // Steps of 97 spread the completions over the history: with 100000 entries they touch ids
        // 1, 98, 195 … up to 1 + 999 * 97 = 96904.
        job.UniID = 1 + (done * 97) % entries;
        job.FName = QStringLiteral("done-%1.bin").arg(done);
        job.FileLength = 123456789;
        job.flCanResume = true;
        history.Complete(job);
        if (++done == kCompletions) completions.stop();
    });
    // 60000 / 1000 gives one completion every 60 ms.
    completions.start(kMinuteMs / kCompletions);
    // The loop and the tick keep running 7 s past the minute, so writes that follow the last
    // completion are still seen.
    while (clock.elapsed() < kMinuteMs + 7000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    history.flush();
    // After the flush no tick runs, so a replacement made by the flush is counted here.
    if (inode() != lastInode) ++rewrites;
    // Sorted for the percentiles: p50 is index size / 2 and p99 is index size * 99 / 100.
    std::sort(lateness.begin(), lateness.end());
    std::printf("\n%d completions in %d s: %d rewrites of history.dat; event loop lateness "
                "p50 %.2f ms, p99 %.2f ms, max %.2f ms over %zu ticks\n",
                kCompletions, kMinuteMs / 1000, rewrites, lateness[lateness.size() / 2],
                lateness[(lateness.size() * 99) / 100], lateness.back(), lateness.size());
}

void benchSites(const QString& folder, int count) {
    test::MemorySecretStore secrets;
    SiteTable table(folder, secrets);
    table.open();
    QRandomGenerator random(11);
    for (int i = 0; i < count; ++i) {
        const QString text = QStringLiteral("https://site%1.example%2.org/%3")
                                 .arg(i)
                                 .arg(i % 50)
                                 .arg(i % 3 ? QStringLiteral("files/") : QString());
        const SiteAddress parts = SiteAddress::split(text);
        TSiteRecord site;
        site.protocol = parts.scheme;
        site.hostpath = parts.hostPath;
        site.domain = parts.host;
        site.threads = 4;
        table.insert(site);
    }
    QStringList addresses;
    // The site number is drawn from twice the table's range and the example number apart from it,
    // so many addresses name hosts that are not in the table.
    for (int i = 0; i < 1000; ++i)
        addresses << QStringLiteral("https://site%1.example%2.org/files/a.iso")
                         .arg(random.bounded(count * 2))
                         .arg(random.bounded(50));
    std::printf("\nSite table of %d sites\n\n| %-44s | %12s | %12s | %12s |\n|---|---:|---:|---:|\n",
                count, "operation", "wall median", "wall p90", "CPU median");
    // found adds up over all 11 runs, so the printed count is 11 times the matches of one run.
    int found = 0;
    // 1000 addresses a run: milliseconds a run are microseconds an address.
    report("match one address", measure([&] {
               for (const QString& a : addresses)
                   found += table.findSite(a).has_value();
           }),
           1, "µs");
    std::printf("(matched %d of the runs' addresses)\n", found);
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // A non-numeric argument gives 0 through atoi.
    const int entries = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int sites = argc > 2 ? std::atoi(argv[2]) : 1000;
    vantrel::TDataRec settings;
    // HistoryPeriod is set to the largest int, and the settings are published before any history
    // or table is built.
    settings.HistoryPeriod = 2147483647;
    vantrel::PublishSettings(settings);
    QTemporaryDir dir;
    // benchHistory and benchSites join file names straight onto the folder, so it needs the
    // trailing slash.
    const QString folder = dir.path() + QStringLiteral("/");
    vantrel::benchHistory(folder, entries);
    vantrel::benchSites(folder, sites);
    // This runs last, for about 67 s, on the history.dat that benchHistory wrote; QTemporaryDir
    // deletes the folder when main returns.
    vantrel::benchCompletions(folder, entries);
    return 0;
}
