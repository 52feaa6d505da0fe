/*
 * Splits an Ultravox-framed HTTP body into stream data, keeping a partial head and the count of
 * unread payload bytes across calls so frames may span reads.
 */
#include "protocols/streaming/ultravox_framing.h"

namespace vantrel {

namespace {
constexpr qsizetype kHead = 6;
constexpr int kFirstDataClass = 7;
}  // namespace

bool UltravoxFraming::feed(QByteArrayView bytes, const std::function<void(QByteArrayView)>& data) {
    if (broken_) return false;
    qsizetype at = 0;
    while (at < bytes.size()) {
        // A payload in progress is consumed first; data-class payloads go to the callback, other
        // payloads only count as framing.
        if (payloadLeft_ > 0) {
            const qsizetype n = std::min<qint64>(payloadLeft_, bytes.size() - at);
            if (payloadIsData_)
                data(bytes.sliced(at, n));
            else
                framing_ += n;
            payloadLeft_ -= n;
            at += n;
            continue;
        }
        // A zero byte before the sync byte belongs to the head.
        if (head_.isEmpty() && bytes[at] == '\0') {
            ++framing_;
            ++at;
            continue;
        }
        // Only as many bytes as the head still lacks are taken, so a head split across reads is
        // finished on the next call.
        const qsizetype take = std::min<qsizetype>(kHead - head_.size(), bytes.size() - at);
        head_.append(bytes.sliced(at, take));
        at += take;
        framing_ += take;
        // The sync check runs as soon as the head has its first byte, and a failure sticks: every
        // later feed returns false.
        if (head_[0] != kSync) {
            broken_ = true;
            return false;
        }
        if (head_.size() < kHead) break;
        const int messageClass = static_cast<quint8>(head_[2]) >> 4;
        // The fifth and sixth bytes 0x01 0x2C give a 300-byte payload; a zero-length payload leads
        // straight to the next head.
        payloadLeft_ = static_cast<quint8>(head_[4]) << 8 | static_cast<quint8>(head_[5]);
        payloadIsData_ = messageClass >= kFirstDataClass;
        head_.clear();
    }
    return true;
}

}  // namespace vantrel
