#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace vantrel {

// The system's text for an errno value.
QString systemErrorText(int error);

// Writes all `length` bytes, going on after a partial write or an interruption. On failure
// returns false with errno set.
bool writeAll(int fd, const char* data, qint64 length);
// The same at `position` of the file (pwrite): the descriptor's own position stays.
bool writeAllAt(int fd, const char* data, qint64 length, qint64 position);

// Reads up to `length` bytes at `position` of the file (pread), going on after a partial read
// or an interruption: the number of bytes read, fewer only at the end of the file, or -1 with
// errno set. The descriptor's own position stays, so other threads may share it.
qint64 readAllAt(int fd, char* data, qint64 length, qint64 position);
// One read, tried again when a signal interrupts it: what read returns (0 at the end).
qint64 readSome(int fd, char* data, qint64 length);

// Owns a file descriptor (or none, when negative) and closes it when it goes. Closing on
// the way out leaves errno as it was, so an error of the work before still reads right.
class UniqueFd {
public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now, so that a failing close (delayed write errors) is seen: false with errno.
    bool close();

private:
    int fd_;
};

// A whole file read with a bound on its size.
struct BoundedFile {
    enum class Status { kRead, kMissing, kTooLarge, kFailed };
    Status status = Status::kFailed;
    QByteArray contents;  // kRead
    QString error;        // kMissing and kFailed: the reason, as QFile words it
    int mode = -1;        // the permission bits (07777) once the file was opened, else -1
};
// Reads the file at `path` when it holds at most `maxBytes` bytes; a file that grows past
// them while it is read is too large as well.
BoundedFile readFileBounded(const QString& path, qint64 maxBytes);

}  // namespace vantrel
