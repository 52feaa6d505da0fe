#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "platform/system_io.h"

namespace vantrel {

namespace {

RegularFile failure(int error, const QString& reason) {
    RegularFile file;
    file.error = error;
    file.reason = reason;
    return file;
}

RegularFile failure(int error) {
    if (error == ELOOP)
        return failure(error, QStringLiteral("it is a symbolic link, which is never followed"));
    return failure(error, systemErrorText(error));
}

}  // namespace

RegularFile openRegularFile(const QString& path, int access, Creation creation, int mode) {
    const QByteArray name = QFile::encodeName(path);
    const int flags = access | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    RegularFile file;
    // Open what is there, else create it; a file made by someone else in between is opened
    // (and checked) on the next round.
    for (int round = 0; round < 3 && file.fd < 0; ++round) {
        if (creation != Creation::kCreateNew) {
            file.fd = ::open(name.constData(), flags);
            if (file.fd >= 0 || errno != ENOENT || creation == Creation::kExisting) break;
        }
        file.fd = ::open(name.constData(), flags | O_CREAT | O_EXCL, mode);
        file.created = file.fd >= 0;
        if (file.fd >= 0 || errno != EEXIST || creation == Creation::kCreateNew) break;
    }
    if (file.fd < 0) return failure(errno);

    struct stat st {};
    if (::fstat(file.fd, &st) != 0) {
        const int error = errno;
        ::close(file.fd);
        return failure(error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(file.fd);
        return failure(EINVAL, QStringLiteral("it is not a regular file"));
    }
    // O_NONBLOCK stays: a regular file ignores it.
    return file;
}

}  // namespace vantrel
