#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

namespace vantrel {

// Ultravox framing inside an HTTP body: each frame has a 6-byte head (sync byte "Z", a byte,
// the message class in the high nibble of the third byte, a byte, the payload length in the
// fifth and sixth bytes, high byte first), a zero byte in front of the sync byte belonging to
// the head. Only the payload of data classes (7 and up) is stream data. Heads may be split
// across reads.
class UltravoxFraming {
public:
    static constexpr char kSync = 'Z';

    // Takes the next body bytes; `data` gets the stream data in order. Returns false when the
    // bytes are not Ultravox frames (a head without its sync byte).
    bool feed(QByteArrayView bytes, const std::function<void(QByteArrayView)>& data);
    // Bytes that were framing (heads and the payloads of other classes), counted like
    // chunk-size lines.
    qint64 framingBytes() const { return framing_; }

private:
    QByteArray head_;
    qint64 payloadLeft_ = 0;
    bool payloadIsData_ = false;
    qint64 framing_ = 0;
    bool broken_ = false;
};

}  // namespace vantrel
