/*
 * Runs a list of single downloads with at most parallel of them at once, draws a progress line on
 * stderr and prints each finished path on stdout. start fills the free slots through startNext.
 * Each download's queued finished signal leads to onFinished, which either checks the file's
 * digest on a worker thread in verify or goes straight to done. done updates the counts, says the
 * result and calls startNext again; startNext emits finished once nothing runs and nothing is left
 * or a stop was asked for. exitCode then sums up the run.
 */
#include "app/get_run.h"

#include <QFile>
#include <QFutureWatcher>
#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdio>

#include "engine/download_job.h"
#include "engine/file_move.h"
#include "engine/segment_controller.h"

namespace vantrel {

namespace {

constexpr int kRedrawMs = 250;
constexpr qint64 kPlainLineMs = 5000;  // progress lines when stderr is no terminal

// Uses IEC units with one decimal: 1536 bytes give "1.5 KiB".
QString size(qint64 bytes) {
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeIecFormat);
}

// Shows minutes and seconds, with hours in front from an hour on: 125 gives "2:05" and 3725 gives
// "1:02:05". A negative count means unknown.
QString duration(qint64 seconds) {
    if (seconds < 0) return QStringLiteral("--:--");
    return seconds >= 3600 ? QStringLiteral("%1:%2:%3")
                                 .arg(seconds / 3600)
                                 .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                           : QStringLiteral("%1:%2")
                                 .arg(seconds / 60)
                                 .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Shows milliseconds as seconds with one decimal: 1234 gives "1.2 s".
QString seconds(qint64 ms) {
    return QString::number(double(ms) / 1000, 'f', 1) + QStringLiteral(" s");
}

}  // namespace

// running is true from a successful start until done, and clock times the download for the summary
// line.
struct GetRun::Item {
    std::unique_ptr<SingleDownload> download;
    QElapsedTimer clock;
    bool running = false;
};

// The connection is queued, so onFinished runs from the event loop after the download's own code
// returns. raw stays valid because each Item sits behind a unique_ptr that items_ keeps for the
// run's life.
GetRun::GetRun(QList<SingleDownload::Options> downloads, int parallel,
               std::optional<ExpectedChecksum> checksum, Output output, QObject* parent)
    : QObject(parent),
      parallel_(std::max(1, parallel)),
      checksum_(std::move(checksum)),
      output_(output) {
    for (const SingleDownload::Options& options : downloads) {
        auto item = std::make_unique<Item>();
        item->download = std::make_unique<SingleDownload>(options);
        Item* raw = item.get();
        connect(
            item->download.get(), &SingleDownload::finished, this,
            [this, raw] { onFinished(*raw); }, Qt::QueuedConnection);
        items_.push_back(std::move(item));
    }
    progress_.setInterval(kRedrawMs);
    connect(&progress_, &QTimer::timeout, this, &GetRun::showProgress);
}

GetRun::~GetRun() = default;

void GetRun::start() {
    // Started here so the first plain progress line comes kPlainLineMs after the start.
    sinceProgressLine_.start();
    if (!output_.quiet) progress_.start();
    startNext();
}

void GetRun::startNext() {
    while (!stopSignal_ && running_ < parallel_ && next_ < items_.size()) {
        Item& item = *items_[next_++];
        item.clock.start();
        item.running = true;
        ++running_;
        // What goes wrong while the download runs (a saved state that cannot be used, say)
        // is said at once; the error that ends it is said at its end.
        connect(&item.download->job(), &TDClass::OnLog, this,
                [this](TDClass* job, const QString&, int, int code, int kind, const QString& text) {
                    // Only log entries of this one kind and code, and only while the job is still
                    // running, are said at once.
                    if (kind == 54 && code == 79 && job->StatusKind == JobStatus::kRunning)
                        say(QStringLiteral("vantrel-get: ") + text);
                });
        // running is cleared and running_ lowered here, so done does not count the item down a
        // second time.
        if (!item.download->start()) {
            item.running = false;
            --running_;
            done(item, kFailed, QStringLiteral("vantrel-get: ") + item.download->error());
        }
    }
    if (running_ == 0 && (next_ >= items_.size() || stopSignal_)) {
        clearProgress();
        progress_.stop();
        emit finished();
    }
}

void GetRun::stop(int signalNumber) {
    // Only the first signal is kept, for the exit code.
    if (stopSignal_ == 0) stopSignal_ = signalNumber;
    for (const auto& item : items_)
        if (item->running) item->download->stop();
    // With nothing running no finished signal will come, so startNext ends the run itself.
    if (running_ == 0) startNext();
}

void GetRun::onFinished(Item& item) {
    SingleDownload& download = *item.download;
    switch (download.result()) {
        case SingleDownload::Result::kComplete:
            if (checksum_) return verify(item);
            // Nothing was received although the length is known, so the file was complete before
            // the run.
            if (download.receivedBytes() == 0 && download.job().FileLength != 0) {
                done(item, kDone,
                     download.finishedPath() +
                         QStringLiteral(": complete already, nothing fetched"));
            } else {
                // Speed over the whole time: 10 MiB in 4000 ms gives 2.5 MiB/s. ms is at least 1,
                // so a zero time does not divide by zero.
                const qint64 ms = item.clock.elapsed();
                done(item, kDone,
                     QStringLiteral("saved %1 (%2 in %3, %4/s)")
                         .arg(download.finishedPath(), size(download.receivedBytes()), seconds(ms),
                              size(download.receivedBytes() * 1000 / std::max<qint64>(ms, 1))));
            }
            return;
        case SingleDownload::Result::kStopped:
            // A stopped download counts as failed but says nothing.
            return done(item, kFailed, QString());
        default:
            return done(item, kFailed, QStringLiteral("vantrel-get: ") + download.error());
    }
}

void GetRun::verify(Item& item) {
    const QString path = item.download->finishedPath();
    const ExpectedChecksum expected = *checksum_;
    say(QStringLiteral("verifying the %1 of %2...").arg(expected.name, path));
    // The digest is computed on a worker thread. The watcher, owned by this run, hands the result
    // back on this thread and deletes itself later.
    auto* watcher = new QFutureWatcher<std::pair<std::optional<QByteArray>, QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, &item, expected, path] {
        watcher->deleteLater();
        const auto [digest, error] = watcher->result();
        if (!digest) {
            done(item, kFailed, QStringLiteral("vantrel-get: %1: %2").arg(path, error));
        } else if (*digest == expected.digest) {
            done(item, kDone, QStringLiteral("saved %1 (%2 verified)").arg(path, expected.name));
        } else {
            // Never left under the name of a good file.
            const QString kept = path + QStringLiteral(".unverified");
            QString moveError;
            const bool moved = moveFile(path, kept, true, &moveError);
            done(item, kChecksumMismatch,
                 QStringLiteral("vantrel-get: %1: %2 mismatch (expected %3, got %4); %5")
                     .arg(path, expected.name, QString::fromLatin1(expected.digest.toHex()),
                          QString::fromLatin1(digest->toHex()),
                          moved ? QStringLiteral("kept as ") + kept
                                : QStringLiteral("could not be renamed: ") + moveError));
        }
    });
    watcher->setFuture(QtConcurrent::run([path, algorithm = expected.algorithm] {
        QString error;
        std::optional<QByteArray> digest = FileDigest(path, algorithm, &error);
        return std::pair(digest, error);
    }));
}

void GetRun::done(Item& item, int code, const QString& line) {
    // ended_ counts each item once, and failed_ and mismatch_ stay set once any item ends that
    // way.
    if (item.running) --running_;
    item.running = false;
    ++ended_;
    failed_ = failed_ || code == kFailed;
    mismatch_ = mismatch_ || code == kChecksumMismatch;
    const bool error = code != kDone;
    // Errors are said even when quiet. stdout gets only the paths of good files, flushed at once
    // for a reader at the other end of a pipe.
    if (!line.isEmpty() && (error || !output_.quiet)) say(line);
    if (code == kDone) std::printf("%s\n", qPrintable(item.download->finishedPath()));
    std::fflush(stdout);
    startNext();
}

int GetRun::exitCode() const {
    // A signal wins, then a mismatch, then any failure: SIGINT, 2, gives 130.
    if (stopSignal_) return 128 + stopSignal_;
    if (mismatch_) return kChecksumMismatch;
    return failed_ ? kFailed : kDone;
}

void GetRun::showProgress() {
    // Sums over the running jobs. The total counts as known only when every one of them has a
    // length above zero.
    qint64 known = 0, have = 0, speed = 0, connections = 0;
    bool unknownSize = false;
    bool speedKnown = false;  // after a download's first second
    for (const auto& item : items_) {
        if (!item->running) continue;
        TDClass& job = item->download->job();
        if (!job.Running()) continue;
        if (job.FileLength > 0) {
            known += job.FileLength;
            have += job.BytesRead;
        } else {
            unknownSize = true;
            have += job.BytesRead;
        }
        const qint64 average = job.controller().speed().average();
        // A negative average means no speed yet and adds nothing.
        speedKnown = speedKnown || average >= 0;
        speed += std::max<qint64>(0, average);
        connections += job.HTTPWrk;
    }
    if (running_ == 0) return;
    QString line;
    if (items_.size() > 1) line = QStringLiteral("%1 of %2 done  ").arg(ended_).arg(items_.size());
    // Percent in integers with a width of three: 512 of 2048 bytes gives " 25%".
    if (known > 0 && !unknownSize)
        line += QStringLiteral("%1%  %2 of %3  ")
                    .arg(100 * have / known, 3)
                    .arg(size(have), size(known));
    else
        line += size(have) + QStringLiteral("  ");
    line += (speedKnown ? size(speed) : QStringLiteral("--")) + QStringLiteral("/s");
    // Time left is the remaining bytes at the summed speed, and unknown while that speed is zero.
    if (known > 0 && !unknownSize)
        line += QStringLiteral("  %1 left").arg(duration(speed > 0 ? (known - have) / speed : -1));
    line += QStringLiteral("  %1 connection%2").arg(connections).arg(connections == 1 ? "" : "s");
    // On a terminal the line is redrawn in place with a carriage return and an erase to its end.
    // Otherwise a new line goes out every kPlainLineMs.
    if (output_.terminal) {
        std::fprintf(stderr, "\r%s\033[K", qPrintable(line));
        progressShown_ = true;
    } else if (sinceProgressLine_.elapsed() >= kPlainLineMs) {
        sinceProgressLine_.restart();
        std::fprintf(stderr, "%s\n", qPrintable(line));
    }
}

void GetRun::clearProgress() {
    if (progressShown_) std::fputs("\r\033[K", stderr);
    progressShown_ = false;
}

// The progress line is erased first so a message never runs into it.
void GetRun::say(const QString& line) {
    clearProgress();
    std::fprintf(stderr, "%s\n", qPrintable(line));
}

}  // namespace vantrel
