#pragma once

#include <QByteArray>
#include <QString>

#include "platform/system_io.h"

namespace vantrel {

// A file:// address served from the local disk as a server would serve it: a made-up
// answer (200, 206 with the real end, 404, 416), the content type from the folder's
// description file, the extension or the first bytes, and a folder as an HTML page.
// Only regular files and folders are opened: a FIFO or a device is "not found", so that a
// name cannot block the program or read a device.
class LocalFileSource {
public:
    enum class Kind { kMissing, kFolder, kFile, kUnreadable };

    // `urlPath` as the address keeps it (escapes of bytes above 127 written "%XX").
    LocalFileSource(const QString& urlPath, qint64 regetPos, qint64 regetTo);
    ~LocalFileSource();

    Kind kind() const { return kind_; }
    // The path that was found (or the first one tried).
    const QString& path() const { return path_; }
    // The answer's header, through its blank line.
    const QByteArray& header() const { return header_; }

    // The next bytes of the body: a count, 0 at its end, -1 on a read error (errorText()).
    qint64 read(char* buffer, qint64 capacity);
    // Bytes of the body not yet read; 0 once everything was.
    qint64 remaining() const { return remaining_; }
    const QString& errorText() const { return error_; }

    // The content type of a file: its folder's description file, its extension, its bytes.
    static QByteArray contentType(const QString& path, int fd);
    // The HTML page of a folder's entries, names escaped, links relative.
    static QByteArray folderPage(const QString& path);

private:
    void openFile(qint64 regetPos, qint64 regetTo);

    Kind kind_ = Kind::kMissing;
    QString path_;
    int fd_ = -1;
    QByteArray header_;
    QByteArray page_;  // a folder's page, served from memory
    qint64 position_ = 0;
    qint64 remaining_ = 0;
    QString error_;
};

}  // namespace vantrel
