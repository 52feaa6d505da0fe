#pragma once

#include <QString>

namespace vantrel {

// How openRegularFile treats a missing file.
enum class Creation {
    kExisting,           // a missing file is an error (ENOENT)
    kCreateWhenMissing,  // made, exclusively, only when missing
    kCreateNew,          // made, exclusively: an existing name is an error (EEXIST)
};

// An open of a file the program writes in a folder that others may write in too (a download
// folder): a symbolic link at the name is never followed (nor a dangling one created through),
// anything but a regular file is refused, and a file is only ever created exclusively, so a
// name taken by another process meanwhile is never shared. Opening never blocks on a FIFO.
struct RegularFile {
    int fd = -1;     // the caller owns it
    int error = 0;   // errno of a failure
    QString reason;  // a failure in words
    bool created = false;

    bool ok() const { return fd >= 0; }
};

// `access` is O_RDONLY, O_WRONLY or O_RDWR, with O_APPEND if wanted; O_CLOEXEC is always
// added.
RegularFile openRegularFile(const QString& path, int access, Creation creation, int mode = 0644);

}  // namespace vantrel
