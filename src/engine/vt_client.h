#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <memory>

#include "protocols/http_client.h"

namespace vantrel {

// One connection of a download job: a worker that talks to the server, and the job's
// bookkeeping of the section it fills.
//
// The section is [NextPos, end]: NextPos is the next byte this connection hands to the job
// (the worker's CurPos counts what the server sent, which may be more), the end is the
// worker's RegetTo (inclusive; 0 means to the end of the file). Received bytes wait in the
// buffer until they are handed to the writer as one piece.
class TVTClient {
public:
    TVTClient(std::unique_ptr<THTTPClient> worker, QString name);

    THTTPClient& worker() { return *worker_; }
    // Gives up the worker (to be deleted when the event loop is free).
    THTTPClient* releaseWorker() { return worker_.release(); }
    const THTTPClient& worker() const { return *worker_; }
    const QString& name() const { return name_; }

    qint64 RegetPos() const { return worker_->RegetPos(); }
    qint64 RegetTo() const { return worker_->RegetTo(); }
    // The last position of the section; `fileLength` stands in for an open end.
    qint64 sectionEnd(qint64 fileLength) const;
    // Bytes of the section not received yet.
    qint64 remaining(qint64 fileLength) const;
    bool sectionDone(qint64 fileLength) const;

    qint64 NextPos = 0;
    qint64 EndTo = 0;    // the end given when the section was made
    qint64 offset = 0;   // remote position - work-file position
    bool rangeCapable = true;
    bool working = false;  // counted in the job's HTTPWrk
    int attempts = 1;
    int redirects = 0;
    bool triedOtherRangeForm = false;
    bool restartRequested = false;
    bool noAttemptsLeft = false;
    QElapsedTimer progressClock;
    qint64 reportedPos = 0;
    qint64 bytesReceived = 0;

    // --- The buffer ------------------------------------------------------------------------
    // File position of the buffer's first byte.
    qint64 bufferPosition() const { return NextPos - offset - buffer_.size(); }
    // The remote position up to which everything was handed to the writer.
    qint64 handedOver() const { return NextPos - buffer_.size(); }
    qsizetype buffered() const { return buffer_.size(); }
    // Takes the buffer's bytes (the connection starts a fresh one).
    QByteArray takeBuffer();
    void append(const char* data, qint64 length) { buffer_.append(data, length); }
    void reserveBuffer(qsizetype capacity) { buffer_.reserve(capacity); }
    qsizetype capacity() const { return capacity_; }
    void setCapacity(qsizetype capacity) { capacity_ = capacity; }

private:
    std::unique_ptr<THTTPClient> worker_;
    QString name_;
    QByteArray buffer_;
    qsizetype capacity_ = 204800;
};

}  // namespace vantrel
