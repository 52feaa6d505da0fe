/*
 * Keeps the crash report files of one folder. Every listing goes through reports(), which matches
 * crash-*.txt and sorts the names newest first by their stems, so marked and unmarked reports stay
 * ordered by time together. prepare trims that list, pending and takePending look for unmarked
 * entries, and logOf derives the companion .log path from the same stem.
 */
#include "report/crash_reports.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "platform/atomic_file.h"
#include "platform/user_folders.h"

namespace vantrel {

namespace {

const QString kSeen = QStringLiteral(".seen.txt");
constexpr qint64 kReadLimit = 4 << 20;

// "crash-YYYYMMDD-HHMMSS-PID": what orders reports by time.
QString stem(const QString& name) {
    QString s = name;
    // This is checked before plain ".txt" because a marked name also ends in ".txt" and would
    // otherwise keep ".seen".
    if (s.endsWith(kSeen))
        s.chop(kSeen.size());
    else if (s.endsWith(QLatin1String(".txt")))
        s.chop(4);
    return s;
}

}  // namespace

CrashReports::CrashReports(QString folder) : folder_(UserFolders::withSlash(folder)) {}

bool CrashReports::prepare(QString* error) {
    if (!ensurePrivateFolder(folder_, error)) return false;
    const QStringList all = reports();
    // The list is newest first, so starting at index kKept deletes everything from the eleventh
    // report on, marked or not.
    for (qsizetype i = kKept; i < all.size(); ++i)
        discard(all[i]);
    return true;
}

QStringList CrashReports::reports() const {
    QStringList names = QDir(folder_).entryList({QStringLiteral("crash-*.txt")}, QDir::Files);
    // Sorting is descending by stem, so a report sorts by its time whether or not it carries
    // ".seen".
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return stem(a) > stem(b); });
    QStringList paths;
    for (const QString& name : names)
        paths << folder_ + name;
    return paths;
}

QString CrashReports::pending() const {
    const QStringList all = reports();
    const auto it = std::find_if(all.begin(), all.end(),
                                 [](const QString& path) { return !path.endsWith(kSeen); });
    return it == all.end() ? QString() : *it;
}

QString CrashReports::takePending() {
    QString newest;
    for (const QString& path : reports()) {
        if (path.endsWith(kSeen)) continue;
        // chopped(4) drops ".txt", so "crash-X.txt" becomes "crash-X.seen.txt". If the rename
        // fails, the unmarked path is kept and returned.
        const QString seen = path.chopped(4) + kSeen;
        const QString now = QFile::rename(path, seen) ? seen : path;
        if (newest.isEmpty()) newest = now;
    }
    return newest;
}

bool CrashReports::discard(const QString& path) {
    QFile::remove(logOf(path));
    return QFile::remove(path);
}

QString CrashReports::logOf(const QString& path) {
    // Without a slash, lastIndexOf gives -1, so slash is 0 and the whole path is treated as the
    // name.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/')) + 1;
    return path.left(slash) + stem(path.mid(slash)) + QStringLiteral(".log");
}

QString CrashReports::read(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty text, the same as an empty report.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.read(kReadLimit));
}

}  // namespace vantrel
