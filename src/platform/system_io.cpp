/*
 * Provides loops over the POSIX read and write calls that retry after EINTR and go on after
 * partial transfers. There is also an owner that closes a descriptor without disturbing errno, and
 * a whole-file reader that stops at a size bound. The positional pair, pread and pwrite, leave the
 * descriptor's offset untouched, while writeAll and readSome advance it.
 */
#include "platform/system_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <utility>

namespace vantrel {

QString systemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool writeAll(int fd, const char* data, qint64 length) {
    while (length > 0) {
        // A short write leaves the rest for the next round; e.g. 10000 bytes written as 8192 and
        // then 1808 take two calls.
        const ssize_t n = ::write(fd, data, static_cast<size_t>(length));
        if (n < 0) {
            // An interrupted call wrote nothing, so the same range is tried again.
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        length -= n;
    }
    return true;
}

bool writeAllAt(int fd, const char* data, qint64 length, qint64 position) {
    while (length > 0) {
        const ssize_t n = ::pwrite(fd, data, static_cast<size_t>(length), position);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        length -= n;
        position += n;
    }
    return true;
}

qint64 readAllAt(int fd, char* data, qint64 length, qint64 position) {
    qint64 done = 0;
    while (done < length) {
        const ssize_t n =
            ::pread(fd, data + done, static_cast<size_t>(length - done), position + done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // pread returns 0 at the end of the file, which ends the count early: asking 100 bytes at
        // position 950 of a 1000-byte file returns 50.
        if (n == 0) break;
        done += n;
    }
    return done;
}

qint64 readSome(int fd, char* data, qint64 length) {
    for (;;) {
        const ssize_t n = ::read(fd, data, static_cast<size_t>(length));
        // Only EINTR retries; any other failure, such as EAGAIN on a nonblocking descriptor, comes
        // back as -1 with errno set.
        if (n >= 0 || errno != EINTR) return n;
    }
}

UniqueFd::~UniqueFd() {
    if (fd_ < 0) return;
    // close may change errno, so it is restored afterwards.
    const int saved = errno;
    ::close(fd_);
    errno = saved;
}

bool UniqueFd::close() {
    // The member becomes -1 before close runs, so the destructor never closes the number again,
    // even when close fails.
    return ::close(std::exchange(fd_, -1)) == 0;
}

BoundedFile readFileBounded(const QString& path, qint64 maxBytes) {
    BoundedFile result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that exists but cannot be opened, e.g. for lack of permission, is kFailed; only
        // an absent one is kMissing.
        result.status =
            file.exists() ? BoundedFile::Status::kFailed : BoundedFile::Status::kMissing;
        result.error = file.errorString();
        return result;
    }
    struct stat st {};
    // The mode is set even when the size check then rejects the file; a failed fstat leaves it -1.
    if (::fstat(file.handle(), &st) == 0) result.mode = static_cast<int>(st.st_mode & 07777);
    // The size at opening decides first; the loop below catches growth that happens afterwards.
    if (file.size() > maxBytes) {
        result.status = BoundedFile::Status::kTooLarge;
        return result;
    }
    // Memory for what the file holds, not for the bound: a list of a few kilobytes must not
    // cost the 256 MiB its bound allows. A file that grows meanwhile is read on in steps.
    QByteArray contents;
    contents.reserve(file.size());
    char chunk[64 * 1024];
    for (;;) {
        const qint64 n = file.read(chunk, sizeof chunk);
        // A read error leaves the status at its default, kFailed, with QFile's reason.
        if (n < 0) {
            result.error = file.errorString();
            return result;
        }
        if (n == 0) break;
        // Checked before appending, so contents never exceed maxBytes: with a bound of 100 and 90
        // bytes held, a 20-byte read ends as kTooLarge.
        if (contents.size() + n > maxBytes) {
            result.status = BoundedFile::Status::kTooLarge;
            return result;
        }
        contents.append(chunk, n);
    }
    result.status = BoundedFile::Status::kRead;
    result.contents = std::move(contents);
    return result;
}

}  // namespace vantrel
