#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

namespace vantrel {

// The framing of Windows Media streams over HTTP: every packet comes behind a 4-byte head ("$",
// a type letter, the length of what follows, little-endian); header ("$H") and data ("$D")
// packets carry 8 more bytes (location, incarnation, flags, size) before the ASF bytes.
// Bytes arrive in reads of any size; a frame is handed over once it is whole.
class MmsFraming {
public:
    struct Frame {
        char type = 0;         // 'H' header, 'D' data, 'E' end of stream, 'M' metadata, ...
        QByteArray payload;    // the ASF bytes (H, D) or the frame's body (other types)
        quint32 location = 0;  // the data packet's number (H, D)
        quint8 flags = 0;
    };
    static constexpr qsizetype kHead = 4;
    static constexpr qsizetype kPacketHead = 8;

    enum class Result { kOk, kError };

    // Takes the next bytes; calls `frame` for each whole frame. kError when the bytes are no
    // frame (no "$", a header or data frame shorter than its packet head): the stream is
    // broken and nothing after it is handed over.
    Result feed(QByteArrayView bytes, const std::function<void(const Frame&)>& frame);
    // Bytes held back: part of a frame.
    qsizetype pending() const { return buffer_.size(); }

private:
    QByteArray buffer_;
    bool broken_ = false;
};

}  // namespace vantrel
