/*
 * Keeps and filters the log of one download and carries out the Log View's menu commands. keeps
 * decides from the job's flag strings whether a line enters the log. updateConnection holds one
 * status line per connection, in the order the connections were first seen. clear resets
 * everything for a new run. The static commands edit ViewMsg, LogKinds and LogThreads on the job,
 * where "1" at a position means on, so each change affects what keeps lets through next.
 */
#include "shell/job_log.h"

#include <QFile>
#include <QSaveFile>

#include "engine/download_job.h"

namespace vantrel {

namespace {

// The character of LogKinds that lets a kind through; -1 for kinds that are never kept.
int kindCharacter(int kind) {
    // Several line kinds share one filter character: kinds 3, 10 and 54 all fall under character
    // 3, and kinds 1 and 53 under character 1.
    switch (kind) {
        case 0:
            return 0;
        case 1:
        case 53:
            return 1;
        case 2:
            return 2;
        case 3:
        case 10:
        case 54:
            return 3;
        default:
            return -1;
    }
}

bool isOn(const QString& flags, int index) {
    // A LogKinds string shorter than the index counts as off for that kind.
    return index < flags.size() && flags.at(index) == QLatin1Char('1');
}

// LogThreads long enough for the job's connections (and the job's own lines, 0).
QString threadFlags(const TDClass& job, QChar fill) {
    // A job with 0 threads still gets one character, for its own lines at position 0. Threads 3
    // with fill '1' gives "111".
    return QString(std::max(job.Threads, 1), fill);
}

}  // namespace

bool JobLog::keeps(const TDClass& job, const LogLine& line) {
    // A line without the direction flag is never kept, whatever the filters say.
    if (!job.ViewMsg || !line.direction) return false;
    const int kind = kindCharacter(line.kind);
    if (kind < 0 || !isOn(job.LogKinds, kind)) return false;
    const int number = line.connectionNumber();
    // Negative connection numbers and numbers past LogThreads are kept, so an empty LogThreads
    // lets every connection through.
    if (number < 0 || number >= job.LogThreads.size()) return true;
    return job.LogThreads.at(number) == QLatin1Char('1');
}

bool JobLog::updateConnection(const LogLine& line) {
    // Lines without a connection name never touch the list of connection lines.
    if (line.connection.isEmpty()) return false;
    const auto same = [&line](const ConnectionLine& entry) {
        return entry.connection == line.connection;
    };
    const auto found = std::find_if(connections_.begin(), connections_.end(), same);
    // Kind -1 removes the connection's line, and a second -1 for it finds nothing and reports no
    // change. Kinds 0, 1, 2 and 10 append a connection on first sight, keeping first-seen order,
    // and otherwise replace its text.
    switch (line.kind) {
        case -1:
            if (found == connections_.end()) return false;
            connections_.erase(found);
            return true;
        case 0:
        case 1:
        case 2:
        case 10:
            if (found == connections_.end())
                connections_.append({line.connection, line.text});
            else
                found->text = line.text;
            return true;
        default:
            return false;
    }
}

void JobLog::clear() {
    lines_.clear();
    connections_.clear();
    summary_.clear();
    // The flag is reset too, so the next run can report a log-file write failure again.
    fileFailureReported = false;
}

QString JobLog::copy(const QList<int>& rows) const {
    QString text;
    for (const int row : rows)
        if (row >= 0 && row < lines_.count()) text += lines_.at(row).text + QStringLiteral("\r\n");
    return text;
}

bool JobLog::save(const QString& path, QString* error) const {
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a failed write leaves an earlier file as it
    // was. The error string comes from whichever step failed.
    if (file.open(QIODevice::WriteOnly)) {
        for (int i = 0; i < lines_.count(); ++i)
            file.write((lines_.at(i).text + QStringLiteral("\r\n")).toUtf8());
        if (file.commit()) return true;
    }
    if (error) *error = file.errorString();
    return false;
}

int JobLog::find(const QString& text, int from) const {
    // A negative start is treated as 0, and a start at or past the end returns -1.
    for (int i = std::max(from, 0); i < lines_.count(); ++i)
        if (lines_.at(i).text.contains(text, Qt::CaseInsensitive)) return i;
    return -1;
}

void JobLog::setPaused(TDClass& job, bool paused) {
    job.ViewMsg = !paused;
    // Resuming with an empty LogThreads fills it with ones, one per connection. A selection that
    // already exists is kept.
    if (!paused && job.LogThreads.isEmpty()) job.LogThreads = threadFlags(job, QLatin1Char('1'));
}

void JobLog::toggleKind(TDClass& job, int kind) {
    if (kind < 0 || kind > 3) return;
    // A short LogKinds is padded with '0', so a missing character counts as off. For example, "1"
    // with kind 2 toggled becomes "1010".
    QString kinds = job.LogKinds.leftJustified(4, QLatin1Char('0'));
    kinds[kind] = kinds.at(kind) == QLatin1Char('1') ? QLatin1Char('0') : QLatin1Char('1');
    job.LogKinds = kinds;
}

void JobLog::selectAllThreads(TDClass& job) {
    job.LogThreads = threadFlags(job, QLatin1Char('1'));
}

void JobLog::deselectAllThreads(TDClass& job) {
    job.LogThreads = threadFlags(job, QLatin1Char('0'));
}

void JobLog::toggleThread(TDClass& job, int connection) {
    if (connection < 0 || connection >= TDClass::kMaxThreads) return;
    // A connection past the end was on: the characters added for it and before it are too.
    QString flags = job.LogThreads.leftJustified(connection + 1, QLatin1Char('1'));
    flags[connection] =
        flags.at(connection) == QLatin1Char('1') ? QLatin1Char('0') : QLatin1Char('1');
    job.LogThreads = flags;
}

QString JobLog::proposedSaveName(const TDClass& job) {
    // Everything from the first dot on is dropped, so "a.tar.gz" gives "a". A name without a dot
    // is returned whole.
    return job.FName.section(QLatin1Char('.'), 0, 0);
}

}  // namespace vantrel
