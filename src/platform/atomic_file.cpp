#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>

#include "platform/regular_file.h"
#include "platform/system_io.h"

namespace vantrel {

namespace {

QString systemError(const QString& path, int err) {
    return path + QStringLiteral(": ") + systemErrorText(err);
}

bool fail(QString* error, const QString& message) {
    if (error) *error = message;
    return false;
}

// Writes `contents` to the open temporary file `fd`, flushes it to disk and renames it over
// `path`; the temporary file is gone afterwards whatever happens.
bool moveIntoPlace(int fd, const QByteArray& tempName, const QString& path,
                   const QByteArray& contents, QString* error) {
    const QFileInfo info(path);
    const bool written = writeAll(fd, contents.constData(), contents.size()) && ::fsync(fd) == 0;
    const int writeErrno = errno;
    if (::close(fd) != 0 || !written) {
        (void)::unlink(tempName.constData());  // the error to report is the one above
        return fail(error, systemError(path, written ? errno : writeErrno));
    }
    if (::rename(tempName.constData(), QFile::encodeName(info.absoluteFilePath()).constData()) !=
        0) {
        const int err = errno;
        (void)::unlink(tempName.constData());  // the error to report is the rename's
        return fail(error, systemError(path, err));
    }
    // The rename itself must reach the disk, or a power cut can bring the old name back.
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        // The new contents are in place either way; a folder that cannot be synced only
        // leaves the rename to the file system's own time.
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace

bool writeFileAtomically(const QString& path, const QByteArray& contents, int permissions,
                         QString* error) {
    QByteArray tempName = QFile::encodeName(QFileInfo(path).absoluteFilePath()) + ".tmp-XXXXXX";
    const int fd = ::mkstemp(tempName.data());
    if (fd < 0) return fail(error, systemError(path, errno));
    if (::fchmod(fd, static_cast<mode_t>(permissions)) != 0) {
        const int err = errno;
        ::close(fd);
        (void)::unlink(tempName.constData());  // the error to report is the one above
        return fail(error, systemError(path, err));
    }
    return moveIntoPlace(fd, tempName, path, contents, error);
}

bool replaceFileThrough(const QString& path, const QString& tempPath, const QByteArray& contents,
                        int permissions, QString* error) {
    const QByteArray tempName = QFile::encodeName(QFileInfo(tempPath).absoluteFilePath());
    const RegularFile temp =
        openRegularFile(tempPath, O_WRONLY, Creation::kCreateWhenMissing, permissions);
    if (!temp.ok()) return fail(error, tempPath + QStringLiteral(": ") + temp.reason);
    if (::ftruncate(temp.fd, 0) != 0) {
        const int err = errno;
        ::close(temp.fd);
        return fail(error, systemError(tempPath, err));
    }
    return moveIntoPlace(temp.fd, tempName, path, contents, error);
}

bool ensurePrivateFolder(const QString& path, QString* error) {
    if (!QDir().mkpath(path)) return fail(error, systemError(path, errno));
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) return fail(error, systemError(path, errno));
    if (!S_ISDIR(st.st_mode)) return fail(error, path + QStringLiteral(": not a folder"));
    if (st.st_uid != ::geteuid())
        return fail(error, path + QStringLiteral(": belongs to another user"));
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return fail(error, systemError(path, errno));
    return true;
}

}  // namespace vantrel
