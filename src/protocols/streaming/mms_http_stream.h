#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "protocols/streaming/asf_header.h"
#include "protocols/streaming/mms_framing.h"

namespace vantrel {

class HttpResponseHeader;

// Windows Media over HTTP as a client speaks it, without the connection: the header lines
// of its requests, what an answer means, and the framed body turned into an ASF file.
//
// A recording takes two requests at least. The first (the probe) asks for the stream from
// its start and gets the ASF header; the second asks to play, naming the client id the
// server gave, and brings the header again and the data packets. A recording that broke
// off asks to play from the send time of its last whole packet and skips what it has.
class MmsHttpStream {
public:
    // The header lines of the probe (everything but the request line and Host).
    static QString probeRequest();
    // The header lines that ask to play from `startMs`; on demand the request also names
    // the offsets and duration of a seekable stream.
    static QString playRequest(const QString& clientId, qint64 startMs, bool onDemand);

    struct Answer {
        bool stream = false;     // an ASF stream; otherwise the address is a plain file
        bool broadcast = false;  // live: no end, no seeking
        QString clientId;        // from the first "Pragma: client-id=", empty when none
    };
    static Answer answer(const HttpResponseHeader& header);

    // Where a recording broke off, read back from its file: the whole packets it holds
    // (a partial last one is left out), the send time of the last and the indexed ones.
    struct ResumePoint {
        qint64 keepBytes = 0;  // header, data object head and whole packets
        quint32 packets = 0;
        qint64 streamTimeMs = 0;
        Asf::FileProperties properties;
        QList<quint32> indexedPackets;
    };
    // Empty when the file holds no whole ASF header, or its packets have no fixed size
    // (then they cannot be counted and the recording starts again).
    static std::optional<ResumePoint> resumePoint(QIODevice& file);

    // The body of one connection. `write` is called with the bytes to append to the file,
    // in order: the ASF header (unless the file already has it), then each new data packet
    // padded to the packet size.
    struct Options {
        bool writeHeader = true;
        // Packets the file already holds: data packets numbered below are skipped.
        quint32 packetsHeld = 0;
        // Known from the file when resuming, learned from the header otherwise.
        std::optional<Asf::FileProperties> properties;
        QList<quint32> indexedPackets;
    };
    MmsHttpStream(Options options, std::function<void(QByteArrayView)> write);

    enum class Result { kMore, kEnded, kError };
    // Takes the next body bytes. kEnded once the end-of-stream frame came; kError when the
    // body is no frame sequence or a packet is longer than the header allows.
    Result feed(QByteArrayView bytes);

    bool hasHeader() const { return properties_.has_value(); }
    const std::optional<Asf::FileProperties>& properties() const { return properties_; }
    quint32 packetsWritten() const { return nextPacket_; }
    qint64 mediaMs() const { return mediaMs_; }
    qint64 durationMs() const { return properties_ ? properties_->durationMs() : 0; }
    const QString& error() const { return error_; }
    // The Simple Index for the packets recorded (see Asf::simpleIndex).
    QByteArray index(bool video) const { return Asf::simpleIndex(indexed_, video); }
    bool anyIndexed() const { return !indexed_.isEmpty(); }

private:
    void onFrame(const MmsFraming::Frame& frame);

    MmsFraming framing_;
    std::function<void(QByteArrayView)> write_;
    bool writeHeader_;
    QByteArray headerBytes_;  // header frames until the header is whole
    std::optional<Asf::FileProperties> properties_;
    quint32 nextPacket_;
    QList<quint32> indexed_;
    qint64 mediaMs_ = 0;
    bool ended_ = false;
    QString error_;
};

}  // namespace vantrel
