// The worker's local-file leg: a LocalFileSource answers like a server, and its body is read
// from the event loop a block at a time, so that Suspend holds it as it holds a socket.

#include "protocols/http_client.h"
#include "protocols/local_file_source.h"

namespace vantrel {

void THTTPClient::startLocalFile() {
    localFile_ = new LocalFileSource(url_.Path(), regetPos_, regetTo_);
    const Guard guard(this);
    const bool found = localFile_->kind() == LocalFileSource::Kind::kFile ||
                       localFile_->kind() == LocalFileSource::Kind::kFolder;
    status(QStringLiteral("Local file ") + localFile_->path() +
               (found ? QStringLiteral(" found.") : QStringLiteral(" not found.")),
           kInfo);
    if (!guard.alive()) return;
    if (localFile_->kind() == LocalFileSource::Kind::kUnreadable) {
        statusCode_ = 500;
        fail(QStringLiteral("Failed opening a file: ") + localFile_->errorText());
        return;
    }
    const QByteArray header = localFile_->header();
    interpretHeader(header, nullptr, 0);
    if (!guard.alive() || !busy_) return;
    // The body is read from the event loop, a block at a time, so Suspend holds it.
    QMetaObject::invokeMethod(this, &THTTPClient::onReadable, Qt::QueuedConnection);
}

void THTTPClient::readLocalFile() {
    if (!busy_ || !localFile_) return;
    if (suspend_) {
        readingHeld_ = true;
        return;
    }
    const Guard guard(this);
    for (int reads = 0; reads < kReadsPerEvent && guard.alive() && busy_ && localFile_; ++reads) {
        qint64 room = 0;
        char* target = readTarget(true, &room);
        const qint64 n = localFile_->read(target, room);
        if (n < 0) {
            fail(QStringLiteral("Reading ") + localFile_->path() + QStringLiteral(" failed: ") +
                 localFile_->errorText());
            return;
        }
        if (n == 0) {
            // A folder page has no length: it ends here.
            remaining_ = 0;
            handleBody(target, 0);
            return;
        }
        handleBody(target, n);
    }
    if (guard.alive() && busy_ && localFile_)
        QMetaObject::invokeMethod(this, &THTTPClient::onReadable, Qt::QueuedConnection);
}

}  // namespace vantrel
