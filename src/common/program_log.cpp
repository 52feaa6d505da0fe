/*
 * Appends time-stamped trace lines to a file or to standard error, all through one process-wide
 * state guarded by a mutex. configure stores the options and forgets the resolved path, and the
 * first line that reaches the file resolves it again, setting an existing log aside when forced.
 * Each line is built and written, and its file closed, while the mutex is held, so lines from
 * different threads never interleave.
 */
#include "common/program_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QTime>
#include <cstdio>
#include <optional>

#include "common/settings_record.h"
#include "platform/regular_file.h"
#include "platform/system_io.h"
#include "platform/user_folders.h"

namespace vantrel {

namespace {

struct LogState {
    QMutex mutex;
    ProgramLog::Options options;
    std::optional<QString> path;  // fixed at the first line
};

LogState& state() {
    static LogState s;
    return s;
}

// The path is fixed at the first line, when an old log is also set aside under "/L".
const QString& fixPath(LogState& s) {
    // Once resolved, even to an empty path, the result is kept until configure resets it.
    if (s.path) return *s.path;
    const QString folder =
        s.options.folder.isEmpty() ? UserFolders::privateRuntimeFolder() : s.options.folder;
    s.path =
        folder.isEmpty() ? QString() : UserFolders::withSlash(folder) + QStringLiteral("vt.log");
    if (s.options.forced && !s.path->isEmpty() && QFile::exists(*s.path)) {
        // For example ".../vt.log" loses its four characters ".log" and becomes ".../vt.bak"; an
        // earlier backup is removed first because QFile::rename does not replace an existing file.
        const QString backup = s.path->chopped(4) + QStringLiteral(".bak");
        QFile::remove(backup);
        QFile::rename(*s.path, backup);
    }
    return *s.path;
}

}  // namespace

void WriteProgramLog(const QString& text) {
    LogState& s = state();
    QMutexLocker lock(&s.mutex);
    if (!s.options.forced && !CurrentSettings()->WriteLogToDisk) return;

    const QByteArray line = (QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat) +
                             QStringLiteral(": ") + text + QLatin1Char('\n'))
                                .toUtf8();
    // Lines sent to standard error never resolve the path, so no old log is set aside.
    if (s.options.toStandardError) {
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
        return;
    }
    const QString& path = fixPath(s);
    if (path.isEmpty()) return;
    // Opened and closed for every line, so the log is complete up to a crash.
    const int fd =
        openRegularFile(path, O_WRONLY | O_APPEND, Creation::kCreateWhenMissing, 0600).fd;
    if (fd < 0) return;
    const bool written = writeAll(fd, line.constData(), line.size());
    ::close(fd);
    if (!written) {
        const QByteArray warning = "Write error " + QFile::encodeName(path) + '\n';
        std::fwrite(warning.constData(), 1, static_cast<size_t>(warning.size()), stderr);
    }
}

namespace ProgramLog {

void configure(const Options& options) {
    LogState& s = state();
    QMutexLocker lock(&s.mutex);
    s.options = options;
    s.path.reset();
}

QString path() {
    LogState& s = state();
    QMutexLocker lock(&s.mutex);
    return fixPath(s);
}

}  // namespace ProgramLog

}  // namespace vantrel
