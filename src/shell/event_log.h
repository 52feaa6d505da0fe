#pragma once

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>

#include "shell/job_log.h"
#include "shell/log_file_writer.h"

namespace vantrel {

class TDClass;

// The event log of every download. A job's log lines (its OnLog) are made into the 255-
// character line of LogLine and handed on through the event loop with the job's UniID, so
// that whoever logs never waits for the log and a line of a job that is gone meanwhile is
// dropped. Each line is then written to the log file beside the download (WriteLogToDisk),
// kept in the job's TLogStrings when its filter lets it through, and read for the Progress
// View and the status bar.
class EventLog : public QObject {
    Q_OBJECT

public:
    // `findJob` gives the listed job with a UniID, or null.
    explicit EventLog(std::function<TDClass*(int uniId)> findJob, QObject* parent = nullptr);

    // Takes the job's log lines from now on.
    void watch(TDClass& job);
    // The job's log (made empty when it has none yet).
    JobLog& of(const TDClass& job);
    // A new run: the older lines are forgotten.
    void startRun(const TDClass& job);
    // The job left the list for good.
    void forget(const TDClass& job);

    // Writes what waits for the log files (tests, the end of the program).
    void flushFiles() { files_.flush(); }
    // The log file of a download: beside the target, the target's whole name + ".log".
    static QString logFilePath(const TDClass& job);

signals:
    // A line was kept in the job's TLogStrings.
    void lineAdded(vantrel::TDClass* job);
    // A connection's status line changed, or the connection ended (`text` empty, `ended`).
    void connectionLineChanged(vantrel::TDClass* job, const QString& connection,
                               const QString& text, bool ended);
    // A summary line (kind 54): what the status bar shows for the job.
    void summaryChanged(vantrel::TDClass* job, const QString& text);
    // The server told whether it resumes (message 111 or 112): the job's row changes.
    void resumeSupportKnown(vantrel::TDClass* job);
    // The log file could not be written (reported once per run of the download).
    void logFileFailed(vantrel::TDClass* job, const QString& path, const QString& error);

private:
    void process(int uniId, const QString& encoded);

    std::function<TDClass*(int)> findJob_;
    QHash<int, std::shared_ptr<JobLog>> logs_;
    LogFileWriter files_;
};

}  // namespace vantrel
