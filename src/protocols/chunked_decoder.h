#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace vantrel {

// Undoes the chunked transfer coding of HTTP/1.1 on a body that arrives in pieces of any
// size: a size line may be split anywhere, even between "\r" and "\n", and no data byte is
// lost or duplicated across reads. Chunk extensions and trailers are skipped.
class ChunkedDecoder {
public:
    // Receives the chunk data, in order; each piece is valid only during the call.
    using Sink = std::function<void(const char* data, qint64 length)>;

    struct Result {
        qint64 framingBytes = 0;  // bytes of this input that were not data
        bool error = false;       // the input is not chunked coding; the rest is unusable
    };

    void reset() { *this = ChunkedDecoder(); }

    Result feed(const char* data, qint64 length, const Sink& sink);

    // The last chunk (size 0) and its trailer have arrived: the body is complete.
    bool done() const { return state_ == State::kDone; }
    // Why feed() reported an error.
    const QString& error() const { return error_; }

private:
    enum class State { kSizeLine, kData, kDataEnd, kTrailer, kDone, kError };

    bool finishSizeLine();
    void fail(const QString& reason);

    State state_ = State::kSizeLine;
    QByteArray line_;                 // the size or trailer line gathered so far, without its end
    qint64 chunkLeft_ = 0;            // data bytes still to come in this chunk
    bool sawCarriageReturn_ = false;  // the data's line end has begun with "\r"
    QString error_;
};

}  // namespace vantrel
