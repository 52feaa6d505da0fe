/*
 * Turns download events into text lines and answers every question without a window. attach
 * connects to the download manager's signals, so each job event becomes one "vantrel: #id name:
 * event" line on the chosen stream. The UserInterface callbacks answer at once with the default or
 * the prepared choice, so an add never waits for a person. checkDone runs after each stop and at
 * the end of the queue. It puts off the real test until the event loop's next turn and emits done
 * at most once, with 0 only when the runner reports that all downloads completed.
 */
#include "shell/headless_front_end.h"

#include <QTimer>

#include "common/message_table.h"
#include "engine/download_job.h"
#include "shell/app_controller.h"
#include "shell/download_manager.h"
#include "shell/link_adder.h"

namespace vantrel {

HeadlessFrontEnd::HeadlessFrontEnd(std::FILE* out, QObject* parent) : QObject(parent), out_(out) {}

void HeadlessFrontEnd::print(const QString& line) {
    // Each line is flushed at once, so a reader on a pipe sees every event as it happens and not
    // only when the buffer fills.
    std::fprintf(out_, "vantrel: %s\n", qPrintable(line));
    std::fflush(out_);
}

void HeadlessFrontEnd::printJob(const TDClass& job, const QString& event) {
    // Job 7 saving "a.zip" with the event "started" prints "vantrel: #7 a.zip: started".
    print(QStringLiteral("#%1 %2: %3").arg(job.UniID).arg(job.FName, event));
}

void HeadlessFrontEnd::attach(AppController& core, bool exitWhenDone) {
    core_ = &core;
    exitWhenDone_ = exitWhenDone;
    DownloadManager& downloads = core.downloads();
    connect(&downloads, &DownloadManager::jobListed, this,
            [this](TDClass* job) { printJob(*job, QStringLiteral("added ") + job->URL()); });
    connect(&downloads, &DownloadManager::jobStarted, this,
            [this](TDClass* job) { printJob(*job, QStringLiteral("started")); });
    // Completion is tested first, so a completed job that still has error text is reported as
    // complete. A stop with no text but status kErrorStopped falls back to message 285, and any
    // other stop prints its status caption.
    connect(&downloads, &DownloadManager::jobStopped, this, [this](TDClass* job) {
        if (job->Completed)
            printJob(*job, QStringLiteral("complete, %1 bytes").arg(job->BytesRead));
        else if (!job->ErrorText.isEmpty())
            printJob(*job, QStringLiteral("failed: ") + job->ErrorText);
        else if (job->StatusKind == JobStatus::kErrorStopped)
            printJob(*job, QStringLiteral("failed: ") + Msg(285));
        else
            printJob(*job, job->StatusCaption());
        // Any stop may be the last one, so the end test runs here as well as on queueDone.
        checkDone();
    });
    connect(&downloads, &DownloadManager::jobRemoved, this,
            [this](TDClass* job) { printJob(*job, QStringLiteral("removed")); });
    connect(&downloads.eventLog(), &EventLog::logFileFailed, this,
            [this](TDClass* job, const QString& path, const QString& error) {
                printJob(*job, path + QStringLiteral(": ") + error);
            });
    // The end of the queue comes after the last stop, once nothing else is due.
    connect(&downloads.runner(), &QueueRunner::queueDone, this, &HeadlessFrontEnd::checkDone);
}

void HeadlessFrontEnd::checkDone() {
    // There is nothing to check without exit-when-done, after done was emitted, or before attach.
    if (!exitWhenDone_ || doneSignalled_ || !core_) return;
    // Later: a stop may start the next download through the event loop.
    QTimer::singleShot(0, this, [this] {
        // Several calls in one turn queue several timers, so the flag is tested again inside.
        if (doneSignalled_) return;
        const LinkAdder& adder = core_->adder();
        // Links still being added, links waiting as pending links and pending commands all count
        // as work still due, even while the runner is idle.
        const bool adding = adder.AddingInProgress() || !adder.PendingLinks().isEmpty() ||
                            adder.hasPendingCommands();
        if (adding || !core_->downloads().runner().idle()) return;
        // The flag is set before the emit, so a handler that calls checkDone again cannot emit a
        // second time.
        doneSignalled_ = true;
        emit done(core_->downloads().runner().allCompleted() ? 0 : 1);
    });
}

void HeadlessFrontEnd::showStatus(const QString& text) {
    print(text);
}

void HeadlessFrontEnd::showMessage(const QString& text) {
    print(text);
}

void HeadlessFrontEnd::askYesNo(const Question& question,
                                std::function<void(bool yes, bool remember)> answer) {
    print(question.text + (question.defaultYes ? QStringLiteral(" Yes") : QStringLiteral(" No")));
    // The default button's answer is given at once, and remember is false so nothing is stored.
    answer(question.defaultYes, false);
}

void HeadlessFrontEnd::askSaveFileName(const QString& proposed,
                                       std::function<void(const QString& path)> answer) {
    answer(proposed);
}

void HeadlessFrontEnd::reviewNewDownload(TDClass&, std::function<void(bool add)> answer) {
    answer(true);
}

void HeadlessFrontEnd::showFileInformation(const PendingLink&, std::function<void()> add) {
    add();
}

void HeadlessFrontEnd::offerLinks(const QList<OfferedLink>& links,
                                  std::function<void(const QList<PendingLink>& chosen)> answer) {
    QList<PendingLink> chosen;
    // Only preselected links are kept. An empty offer, or one with no link preselected, is
    // answered with an empty list.
    for (const OfferedLink& offered : links)
        if (offered.preselected) chosen << offered.link;
    answer(chosen);
}

void HeadlessFrontEnd::browseFtpFolder(
    const QString& address, std::function<void(const QList<PendingLink>& chosen)> answer) {
    print(address + QStringLiteral(": an FTP folder cannot be browsed without a window"));
    // The answer carries no links, so the caller goes on with nothing chosen.
    answer({});
}

void HeadlessFrontEnd::showJobProperties(TDClass& job) {
    printJob(job, job.StatusCaption());
}

void HeadlessFrontEnd::importIncompleteFile(const QString& path) {
    print(path + QStringLiteral(": a partly downloaded file is imported in the window"));
}

}  // namespace vantrel
