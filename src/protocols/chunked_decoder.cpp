#include "protocols/chunked_decoder.h"

#include <algorithm>
#include <limits>

#include "platform/character_classes.h"

namespace vantrel {

namespace {

// A size line is a few hexadecimal digits and an optional extension; anything longer is not
// chunked coding (or an attempt to make us buffer without end).
constexpr qsizetype kMaxLineBytes = 4096;
// Chunks beyond 2^60 bytes cannot be real and would overflow the arithmetic.
constexpr qint64 kMaxChunkSize = qint64(1) << 60;

}  // namespace

void ChunkedDecoder::fail(const QString& reason) {
    state_ = State::kError;
    error_ = reason;
}

bool ChunkedDecoder::finishSizeLine() {
    const QByteArray line = line_.trimmed();
    line_.clear();
    qint64 size = 0;
    qsizetype digits = 0;
    for (; digits < line.size(); ++digits) {
        const int value = hexDigitValue(uchar(line.at(digits)));
        if (value < 0) break;
        if (size > kMaxChunkSize / 16) {
            fail(QStringLiteral("Chunk size too large."));
            return false;
        }
        size = size * 16 + value;
    }
    if (digits == 0) {
        fail(QStringLiteral("Bad chunk size line."));
        return false;
    }
    chunkLeft_ = size;
    state_ = size == 0 ? State::kTrailer : State::kData;
    return true;
}

ChunkedDecoder::Result ChunkedDecoder::feed(const char* data, qint64 length, const Sink& sink) {
    Result result;
    qint64 i = 0;
    while (i < length && state_ != State::kDone && state_ != State::kError) {
        switch (state_) {
            case State::kData: {
                const qint64 take = std::min(chunkLeft_, length - i);
                sink(data + i, take);
                chunkLeft_ -= take;
                i += take;
                if (chunkLeft_ == 0) state_ = State::kDataEnd;
                break;
            }
            case State::kDataEnd: {
                // The line end after the data: "\r\n", or a bare "\n" from a careless server.
                const char c = data[i++];
                ++result.framingBytes;
                if (c == '\r' && !sawCarriageReturn_) {
                    sawCarriageReturn_ = true;
                } else if (c == '\n') {
                    sawCarriageReturn_ = false;
                    state_ = State::kSizeLine;
                } else {
                    fail(QStringLiteral("Chunk data is not followed by a line end."));
                }
                break;
            }
            case State::kSizeLine:
            case State::kTrailer: {
                const char c = data[i++];
                ++result.framingBytes;
                if (c != '\n') {
                    if (line_.size() >= kMaxLineBytes) {
                        fail(QStringLiteral("Chunk size line too long."));
                        break;
                    }
                    if (c != '\r') line_ += c;
                    break;
                }
                if (state_ == State::kSizeLine) {
                    finishSizeLine();
                } else if (line_.isEmpty()) {
                    state_ = State::kDone;  // the empty line that ends the trailer
                } else {
                    line_.clear();  // a trailer field: skipped
                }
                break;
            }
            case State::kDone:
            case State::kError:
                break;
        }
    }
    result.error = state_ == State::kError;
    // Bytes after the end of the body are not part of it.
    if (state_ == State::kDone || result.error) result.framingBytes += length - i;
    return result;
}

}  // namespace vantrel
