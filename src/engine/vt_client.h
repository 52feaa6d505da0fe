#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <memory>

#include "engine/piece.h"
#include "protocols/http_client.h"

namespace vantrel {

// Why a connection does not read. Each reason holds it on its own: the connection reads
// again only when every reason that held it has let it go.
enum class ReadHold : quint8 {
    kWriter = 1,         // its job has too much data waiting for the disk
    kSpeedLimit = 2,     // the program's speed limit
    kJobSpeedLimit = 4,  // the download's own speed limit
};

// One connection of a download job: a worker that talks to the server, and the job's
// bookkeeping of the section it fills.
//
// The section is [Base, End] in remote positions; [NextPos, End] is what it still has to
// fetch. The worker asks the server for a part of it at a time (its RegetPos and RegetTo),
// so that a section can be shortened for a helper without cutting off a transfer. Received
// bytes wait in the buffer until they are handed to the writer as one piece.
class TVTClient {
public:
    TVTClient(std::unique_ptr<THTTPClient> worker, QString name);

    THTTPClient& worker() { return *worker_; }
    bool hasWorker() const { return worker_ != nullptr; }
    const THTTPClient& worker() const { return *worker_; }
    // Gives up the worker (to be deleted when the event loop is free).
    THTTPClient* releaseWorker() { return worker_.release(); }
    const QString& name() const { return name_; }

    void hold(ReadHold reason);
    void release(ReadHold reason);
    bool held(ReadHold reason) const { return (holds_ & static_cast<quint8>(reason)) != 0; }

    // Gives the connection a section.
    void assign(qint64 base, qint64 end);
    // The last position of the section; an open end is the file's last byte (-1 while the
    // size is unknown).
    qint64 sectionEnd(qint64 fileLength) const;
    bool sectionDone(qint64 fileLength) const;
    // The last position the running request asks for (its end, or the section's).
    qint64 requestEnd(qint64 fileLength) const;

    qint64 Base = 0;
    qint64 End = -1;       // inclusive; -1: to the end of the file
    qint64 NextPos = 0;    // the next byte this connection hands to the job
    qint64 offset = 0;     // remote position - work-file position
    bool working = false;  // counted in the job's HTTPWrk
    int attempts = 1;
    int redirects = 0;
    bool triedWithoutRange = false;
    bool restartRequested = false;
    bool noAttemptsLeft = false;
    qint64 reportedPos = 0;
    QElapsedTimer progressClock;

    // --- Pace, for the end of the download -------------------------------------------------
    // The next position the running request delivers. It runs behind NextPos only while the
    // connection delivers bytes that another connection already handed over (a race, below).
    qint64 streamPos = 0;
    // The connection whose section this one races for: both fetch it from the other's
    // NextPos on, and the first to deliver a byte there keeps the section. While it races,
    // this connection holds no section of its own.
    TVTClient* racing = nullptr;
    double rate = 0;        // bytes per second, smoothed over the last second or so
    qint64 rateBytes = 0;   // bytes since the rate was last taken
    qint64 lastDataMs = 0;  // the controller's clock at the last byte, or at the request

    // --- The buffer ------------------------------------------------------------------------
    // File position of the buffer's first byte.
    qint64 bufferPosition() const { return NextPos - offset - buffer_.size(); }
    // The remote position up to which everything was handed to the writer.
    qint64 handedOver() const { return NextPos - buffer_.size(); }
    qint64 buffered() const { return buffer_.size(); }
    // The controller's clock when the first byte now in the buffer arrived.
    qint64 bufferedSinceMs = 0;
    // Takes the buffered bytes; the next ones go to a fresh piece.
    Piece takeBuffer() { return std::move(buffer_); }
    // Room for at least one byte in the buffer: a fresh piece from `pool` when it has none.
    Piece& buffer(PiecePool& pool) {
        if (buffer_.room() == 0 && buffer_.isEmpty()) buffer_ = pool.take(capacity_);
        return buffer_;
    }
    void setCapacity(qint64 capacity) { capacity_ = capacity; }

private:
    std::unique_ptr<THTTPClient> worker_;
    QString name_;
    Piece buffer_;
    quint8 holds_ = 0;
    qint64 capacity_ = 512 * 1024;
};

}  // namespace vantrel
