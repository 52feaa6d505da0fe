/*
 * Cuts the incoming byte stream into frames and keeps any incomplete tail in buffer_ between
 * calls. Consumed bytes are removed only after the loop, so offsets stay valid while the frame
 * callbacks run. A malformed head sets broken_, and from then on every later call fails at once.
 */
#include "protocols/streaming/mms_framing.h"

namespace vantrel {

MmsFraming::Result MmsFraming::feed(QByteArrayView bytes,
                                    const std::function<void(const Frame&)>& frame) {
    if (broken_) return Result::kError;
    buffer_.append(bytes);
    qsizetype at = 0;
    while (buffer_.size() - at >= kHead) {
        const auto byte = [&](qsizetype i) { return static_cast<quint8>(buffer_[at + i]); };
        if (byte(0) != '$') {
            broken_ = true;
            buffer_.clear();
            return Result::kError;
        }
        const char type = static_cast<char>(byte(1));
        // The length is little-endian: bytes 0x10 0x00 give 16, so a data frame of that length
        // holds its 8 packet-head bytes and 8 payload bytes.
        const qsizetype length = byte(2) | byte(3) << 8;
        const bool packet = type == 'H' || type == 'D';
        if (packet && length < kPacketHead) {
            broken_ = true;
            buffer_.clear();
            return Result::kError;
        }
        if (buffer_.size() - at - kHead < length) break;
        Frame f;
        f.type = type;
        if (packet) {
            f.location = byte(4) | byte(5) << 8 | byte(6) << 16 | quint32(byte(7)) << 24;
            // Byte 8 is skipped and not stored.
            f.flags = byte(9);
            f.payload = buffer_.mid(at + kHead + kPacketHead, length - kPacketHead);
        } else {
            f.payload = buffer_.mid(at + kHead, length);
        }
        at += kHead + length;
        frame(f);
    }
    buffer_.remove(0, at);
    return Result::kOk;
}

}  // namespace vantrel
