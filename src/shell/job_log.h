#pragma once

#include <QList>
#include <QString>

#include "shell/log_line.h"
#include "shell/log_strings.h"

namespace vantrel {

class TDClass;

// What the event log keeps of one download: the lines its filter let through (for the Log
// View), the latest status line of each connection (for the Progress View) and the last
// summary (for the status bar). The commands of the Log View's menu work on it and on the
// job's log options (ViewMsg, LogKinds, LogThreads).
class JobLog {
public:
    struct ConnectionLine {
        QString connection;
        QString text;
    };

    explicit JobLog(int limit) : lines_(limit) {}

    const TLogStrings& lines() const { return lines_; }
    TLogStrings& lines() { return lines_; }
    // In the order the connections appeared.
    const QList<ConnectionLine>& connectionLines() const { return connections_; }
    const QString& summary() const { return summary_; }

    // Whether the job's log options keep the line: logging on (ViewMsg), its kind's
    // character of LogKinds "1", the direction flag, and its connection's character of
    // LogThreads "1" (a connection past the end of LogThreads counts as on).
    static bool keeps(const TDClass& job, const LogLine& line);

    // Kinds -1, 0, 1, 2 and 10 set the connection's status line (-1 removes it). True when a
    // line changed.
    bool updateConnection(const LogLine& line);
    void setSummary(const QString& text) { summary_ = text; }

    // A new run starts with an empty log.
    void clear();

    // --- The Log View's menu ----------------------------------------------------------------
    // The lines at `rows`, each followed by CR LF.
    QString copy(const QList<int>& rows) const;
    // Writes every line, each followed by CR LF; false with the reason.
    bool save(const QString& path, QString* error) const;
    // The first line from `from` on that contains `text`, without regard to case; -1 none.
    int find(const QString& text, int from = 0) const;

    // "&Pause": logging off (on again when switched back).
    static void setPaused(TDClass& job, bool paused);
    // "Fi&lter": character 1 to 4 of LogKinds (connect, progress, disconnect, details).
    static void toggleKind(TDClass& job, int kind);
    // "By &threads": LogThreads as long as the job's connections, all on, all off, or one
    // toggled (0 is the job's own lines).
    static void selectAllThreads(TDClass& job);
    static void deselectAllThreads(TDClass& job);
    static void toggleThread(TDClass& job, int connection);
    // The name the save dialog proposes: the target's name up to its first ".".
    static QString proposedSaveName(const TDClass& job);

    // Whether a write failure of the log file was reported in this run.
    bool fileFailureReported = false;

private:
    TLogStrings lines_;
    QList<ConnectionLine> connections_;
    QString summary_;
};

}  // namespace vantrel
