#include "engine/file_move.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/system_io.h"

namespace vantrel {

namespace {

bool fail(QString* error, int err) {
    if (error) *error = systemErrorText(err);
    return false;
}

// For file systems without RENAME_NOREPLACE: a hard link fails on an existing name just the
// same. Where there are no hard links either (FAT, some network shares), the check and the
// rename are two steps, which is the best such a file system allows.
bool moveWithoutReplaceFallback(const QByteArray& from, const QByteArray& to, QString* error) {
    if (::link(from.constData(), to.constData()) == 0) {
        if (::unlink(from.constData()) == 0) return true;
        const int err = errno;
        ::unlink(to.constData());
        return fail(error, err);
    }
    const int linkErr = errno;
    if (linkErr != EPERM && linkErr != ENOTSUP && linkErr != EOPNOTSUPP && linkErr != EMLINK)
        return fail(error, linkErr);
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0) return fail(error, EEXIST);
    if (::rename(from.constData(), to.constData()) == 0) return true;
    return fail(error, errno);
}

}  // namespace

bool moveFile(const QString& from, const QString& to, bool replace, QString* error) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (replace) {
        if (::rename(source.constData(), target.constData()) == 0) return true;
        return fail(error, errno);
    }
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return true;
    const int err = errno;
    if (err == EINVAL || err == ENOSYS || err == ENOTSUP)
        return moveWithoutReplaceFallback(source, target, error);
    return fail(error, err);
}

bool setFileModificationTime(const QString& path, const QDateTime& time, QString* error) {
    const qint64 ms = time.toMSecsSinceEpoch();
    struct timespec times[2]{};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    times[1].tv_nsec =
        static_cast<long>((ms - static_cast<qint64>(times[1].tv_sec) * 1000) * 1000000);
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    return fail(error, errno);
}

}  // namespace vantrel
