#pragma once

#include <QString>
#include <QStringList>

namespace vantrel {

// The folder of crash reports ("crash/" in the data folder): reports the crash handler wrote
// ("crash-YYYYMMDD-HHMMSS-PID.txt"), each perhaps with the end of the program log beside it
// (".log"). A report is offered to the user once, at the next start; then it is marked
// (".seen.txt") and kept until newer ones push it out.
class CrashReports {
public:
    static constexpr int kKept = 10;

    explicit CrashReports(QString folder);
    const QString& folder() const { return folder_; }

    // Makes the folder, private to the user, and deletes all but the newest kKept reports.
    // False (with the reason) when the folder cannot be made.
    bool prepare(QString* error = nullptr);

    // The newest report never offered; empty when there is none.
    QString pending() const;
    // The newest report never offered, now marked offered (its new path), and the older
    // ones that were never offered marked too: one offer per start, of the latest crash.
    // Empty when there is none.
    QString takePending();
    // Deletes the report and its log.
    static bool discard(const QString& path);
    // The log kept beside a report (it may not exist).
    static QString logOf(const QString& path);
    // A report's text, or its log's; at most 4 MiB of it.
    static QString read(const QString& path);

private:
    // Reports, newest first.
    QStringList reports() const;

    QString folder_;
};

}  // namespace vantrel
