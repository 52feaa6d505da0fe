/*
 * Carries each watched job's OnLog lines through the event loop into its JobLog, its log file and
 * signals for the views. watch encodes the line and queues process with only the UniID, so process
 * looks the job up again through findJob_ and drops the line if the job is gone. of creates a
 * JobLog on first use, sized by LogLimit. Write failures from LogFileWriter come back by UniID and
 * are reported through a flag in the job's JobLog.
 */
#include "shell/event_log.h"

#include "common/message_table.h"
#include "common/settings_record.h"
#include "engine/download_job.h"

namespace vantrel {

EventLog::EventLog(std::function<TDClass*(int uniId)> findJob, QObject* parent)
    : QObject(parent), findJob_(std::move(findJob)) {
    // A failure for a job no longer listed is ignored, and fileFailureReported lets only the first
    // one through.
    connect(&files_, &LogFileWriter::failed, this,
            [this](int uniId, const QString& path, const QString& error) {
                TDClass* job = findJob_(uniId);
                if (!job) return;
                JobLog& log = of(*job);
                if (log.fileFailureReported) return;
                log.fileFailureReported = true;
                emit logFileFailed(job, path, error);
            });
}

void EventLog::watch(TDClass& job) {
    connect(&job, &TDClass::OnLog, this,
            [this](TDClass* source, const QString& connection, int direction, int code, int kind,
                   const QString& text) {
                // The queued call captures the UniID and the encoded text, not the job pointer, so
                // a job deleted meanwhile is never touched. The call is queued even when OnLog
                // comes from this thread, so the logger returns before any file or view work.
                const int uniId = source->UniID;
                const QString line = LogLine::encode(code, kind, direction, connection, text);
                QMetaObject::invokeMethod(
                    this, [this, uniId, line] { process(uniId, line); }, Qt::QueuedConnection);
            });
}

JobLog& EventLog::of(const TDClass& job) {
    std::shared_ptr<JobLog>& log = logs_[job.UniID];
    // The hash holds shared_ptrs, so the returned reference stays valid while later inserts rehash
    // the hash. It stays valid only until forget removes the entry.
    if (!log) log = std::make_shared<JobLog>(CurrentSettings()->LogLimit);
    return *log;
}

void EventLog::startRun(const TDClass& job) {
    of(job).clear();
}

void EventLog::forget(const TDClass& job) {
    logs_.remove(job.UniID);
}

QString EventLog::logFilePath(const TDClass& job) {
    return job.FFolder + job.FName + QStringLiteral(".log");
}

void EventLog::process(int uniId, const QString& encoded) {
    TDClass* job = findJob_(uniId);
    if (!job) return;
    const LogLine line = LogLine::decode(encoded);
    const auto settings = CurrentSettings();
    // Every line goes to the file, whether or not the job's filter keeps it.
    if (settings->WriteLogToDisk)
        files_.append(logFilePath(*job), (line.shown() + QStringLiteral("\r\n")).toUtf8(), uniId);

    JobLog& log = of(*job);
    if (JobLog::keeps(*job, line)) {
        // The limit is set again before each append, so a changed LogLimit applies from the next
        // kept line.
        log.lines().setLimit(settings->LogLimit);
        log.lines().append(line.shown(), line.code);
        emit lineAdded(job);
    }
    if (line.kind == 54) {
        log.setSummary(line.text);
        emit summaryChanged(job, line.text);
        if (line.text == Msg(111) || line.text == Msg(112)) emit resumeSupportKnown(job);
    }
    // Kind -1 marks an ended connection: the signal then carries empty text and `ended` true.
    if (log.updateConnection(line))
        emit connectionLineChanged(job, line.connection, line.kind == -1 ? QString() : line.text,
                                   line.kind == -1);
}

}  // namespace vantrel
