#include "platform/system_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantrel {

QString systemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool writeAll(int fd, const char* data, qint64 length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(length));
        if (n < 0) {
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

}  // namespace vantrel
