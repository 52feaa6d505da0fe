/*
 * Builds the header lines of the probe and play requests, reads what a server's answer means,
 * finds where a broken-off recording can resume, and turns one connection's framed body into the
 * bytes of an ASF file. A caller sends probeRequest, reads the response with answer, then sends
 * playRequest naming the client id. To resume, it reads its file with resumePoint and builds an
 * MmsHttpStream whose Options carry the packet count, properties and indexed packets found there.
 * feed passes body bytes through MmsFraming, and onFrame writes the header once it parses whole,
 * then each new data packet padded to the fixed packet size, until an end frame.
 */
#include "protocols/streaming/mms_http_stream.h"

#include <algorithm>

#include "protocols/http_response_header.h"

namespace vantrel {

namespace {

const QString kAgent = QStringLiteral("User-Agent: NSPlayer/11.0.5721.5145\r\n");
const QString kClientGuid =
    QStringLiteral("Pragma: xClientGUID={759C09ED-1195-11D9-8C80-008048139F85}\r\n");

// A header larger than this is not a stream header but a fault of the server.
constexpr qint64 kMaxHeader = 16 * 1024 * 1024;
// The Data Object's head, which follows the header in a file and in the "$H" frames.
constexpr qint64 kDataObjectHead = 50;

// Reads `width` bytes starting at `at` as a little-endian unsigned number, shifting in from the
// highest byte down; the bytes 0x10 0x02 with width 2 give 0x0210. The caller must make sure at +
// width lies inside `b`.
quint64 le(QByteArrayView b, qsizetype at, int width) {
    quint64 v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = v << 8 | static_cast<quint8>(b[at + i]);
    return v;
}

// The value after `key` in a pragma line, up to the next comma (quotes kept).
std::optional<QByteArray> pragmaValue(const QByteArray& line, QByteArrayView key) {
    const qsizetype at = line.indexOf(key);
    if (at < 0) return std::nullopt;
    QByteArray value = line.mid(at + key.size());
    // A quoted value runs to the next quote, so commas inside it stay; the quotes themselves are
    // dropped from the result.
    if (value.startsWith('"')) return value.mid(1, value.indexOf('"', 1) - 1);
    // An unquoted value ends at the first comma or at the line's end and is trimmed, so "no-cache,
    // client-id=3456, features=x" with key "client-id=" gives "3456".
    const qsizetype comma = value.indexOf(',');
    return (comma < 0 ? value : value.left(comma)).trimmed();
}

}  // namespace

QString MmsHttpStream::probeRequest() {
    return QStringLiteral("Accept: */*\r\n") + kAgent +
           QStringLiteral(
               "Pragma: version11-enabled=1\r\n"
               "Pragma: no-cache,rate=1.000000,stream-time=0,stream-offset=0:0,"
               "request-context=1,max-duration=0\r\n") +
           kClientGuid +
           QStringLiteral(
               "Pragma: packet-pair-experiment=1\r\n"
               "Pragma: pipeline-experiment=1\r\n"
               "Connection: Close\r\n");
}

// On demand, stream-time carries startMs clamped at 0, so a negative start asks for the beginning;
// a broadcast request names no time, offsets or duration. The client-id line is left out while no
// id is known.
QString MmsHttpStream::playRequest(const QString& clientId, qint64 startMs, bool onDemand) {
    QString pragma = QStringLiteral("Pragma: no-cache,rate=1.000000");
    if (onDemand)
        pragma += QStringLiteral(",stream-time=%1,stream-offset=4294967295:4294967295")
                      .arg(std::max<qint64>(0, startMs));
    pragma += QStringLiteral(",request-context=1");
    if (onDemand) pragma += QStringLiteral(",max-duration=0");
    QString text = QStringLiteral("Accept: */*\r\n") + kAgent + pragma + QStringLiteral("\r\n");
    if (!clientId.isEmpty()) text += QStringLiteral("Pragma: client-id=") + clientId + "\r\n";
    return text +
           QStringLiteral(
               "Pragma: xPlayStrm=1\r\n"
               "Pragma: AccelBW=18160345, AccelDuration=100000, Speed=5.000\r\n") +
           kClientGuid +
           QStringLiteral(
               "Supported: com.microsoft.wm.srvppair, com.microsoft.wm.sswitch, "
               "com.microsoft.wm.predstrm, com.microsoft.wm.startupprofile\r\n"
               "Connection: Close\r\n");
}

MmsHttpStream::Answer MmsHttpStream::answer(const HttpResponseHeader& header) {
    Answer answer;
    bool features = false;
    for (const QByteArray& line : header.values("pragma")) {
        if (answer.clientId.isEmpty())
            if (auto id = pragmaValue(line, "client-id="))
                answer.clientId = QString::fromLatin1(*id);
        if (auto value = pragmaValue(line, "features=")) {
            features = true;
            answer.broadcast = answer.broadcast || value->contains("broadcast");
        }
    }
    QByteArray type = header.value("content-type").value_or(QByteArray());
    if (const qsizetype semicolon = type.indexOf(';'); semicolon >= 0) type.truncate(semicolon);
    type = type.trimmed().toLower();
    const bool framedType = type == "application/octet-stream" ||
                            type == "application/vnd.ms.wms-hdr.asfv1" ||
                            type == "application/x-mms-framed";
    answer.stream = header.statusCode() == 200 && (features || framedType);
    return answer;
}

// The header object's size is the 8-byte little-endian field at offset 16 of its 24-byte head; it
// is checked against kMaxHeader before the whole header is read and parsed.
std::optional<MmsHttpStream::ResumePoint> MmsHttpStream::resumePoint(QIODevice& file) {
    if (!file.seek(0)) return std::nullopt;
    const QByteArray head = file.read(24);
    if (head.size() < 24) return std::nullopt;
    const quint64 headerSize = le(head, 16, 8);
    if (headerSize > quint64(kMaxHeader)) return std::nullopt;
    file.seek(0);
    const QByteArray header = file.read(static_cast<qint64>(headerSize));
    auto properties = Asf::readHeader(header);
    if (!properties) return std::nullopt;
    const auto packetSize = properties->fixedPacketSize();
    const qint64 dataStart = properties->headerSize + kDataObjectHead;
    if (!packetSize || file.size() < dataStart) return std::nullopt;

    ResumePoint point;
    point.properties = *properties;
    // With data starting at 5050, a packet size of 1000 and a file of 9600 bytes, packets is 4 and
    // keepBytes 9050, leaving the 550 bytes of a partial fifth packet out. A file ending exactly
    // at dataStart holds 0 packets and a time of 0.
    point.packets = static_cast<quint32>((file.size() - dataStart) / *packetSize);
    point.keepBytes = dataStart + qint64(point.packets) * *packetSize;
    // The first 64 bytes of each whole packet rebuild the indexed list; only the last packet's
    // send time becomes the resume time, and 0 when it has none.
    for (quint32 packet = 0; packet < point.packets; ++packet) {
        if (!file.seek(dataStart + qint64(packet) * *packetSize)) return std::nullopt;
        const QByteArray start = file.read(64);
        if (Asf::indexed(start)) point.indexedPackets.append(packet);
        if (packet + 1 == point.packets) point.streamTimeMs = Asf::sendTime(start).value_or(0);
    }
    return point;
}

// nextPacket_ starts at the packets already held, so numbering continues from the file, and
// indexed_ starts from the file's indexed packets, so the final index covers both.
MmsHttpStream::MmsHttpStream(Options options, std::function<void(QByteArrayView)> write)
    : write_(std::move(write)),
      writeHeader_(options.writeHeader),
      properties_(options.properties),
      nextPacket_(options.packetsHeld),
      indexed_(std::move(options.indexedPackets)) {}

// Once an error or the end is recorded, later bytes are refused without parsing. The callback
// checks the same again, so frames after an end or an error in the same chunk are dropped.
MmsHttpStream::Result MmsHttpStream::feed(QByteArrayView bytes) {
    if (!error_.isEmpty()) return Result::kError;
    if (ended_) return Result::kEnded;
    const auto framed = framing_.feed(bytes, [this](const MmsFraming::Frame& frame) {
        if (error_.isEmpty() && !ended_) onFrame(frame);
    });
    if (!error_.isEmpty()) return Result::kError;
    // Whatever follows the end of the stream is not part of it, broken or not.
    if (ended_) return Result::kEnded;
    if (framed == MmsFraming::Result::kError) {
        error_ = QStringLiteral("The stream's framing is broken.");
        return Result::kError;
    }
    return Result::kMore;
}

void MmsHttpStream::onFrame(const MmsFraming::Frame& frame) {
    switch (frame.type) {
        case 'H': {
            if (properties_ && !writeHeader_) return;  // the file has it already
            headerBytes_.append(frame.payload);
            // The limit leaves room for the data object head that can trail the header in these
            // frames.
            if (headerBytes_.size() > kMaxHeader + kDataObjectHead) {
                error_ = QStringLiteral("The stream's header is too large.");
                return;
            }
            // Parsing is retried on all header bytes gathered so far after each header frame.
            auto properties = Asf::readHeader(headerBytes_);
            if (!properties) return;  // more header frames to come
            properties_ = properties;
            // Clearing writeHeader_ makes a header frame repeated later on this connection return
            // at the check above, since properties_ is set by then.
            if (writeHeader_) write_(headerBytes_);
            writeHeader_ = false;
            headerBytes_.clear();
            return;
        }
        case 'D': {
            if (!properties_) {
                error_ = QStringLiteral("The stream sent data before its header.");
                return;
            }
            // On demand, packets are numbered from the file's start: a resumed request
            // brings some the file holds already.
            if (!properties_->broadcast && frame.location < nextPacket_) return;
            // Padding brings each payload up to the header's fixed packet size; a 900-byte payload
            // with a packet size of 1000 gets 100 zero bytes. A longer payload stops the stream.
            const auto padding =
                Asf::paddingFor(frame.payload.size(), properties_->fixedPacketSize());
            if (padding.error) {
                error_ = QStringLiteral("A packet of the stream is longer than its header allows.");
                return;
            }
            // mediaMs_ keeps the greatest send time seen, so a packet stamped earlier never moves
            // the progress back.
            if (auto time = Asf::sendTime(frame.payload))
                mediaMs_ = std::max<qint64>(mediaMs_, *time);
            // The packet's number is taken before nextPacket_ advances, so the index names packets
            // in file order.
            if (Asf::indexed(frame.payload)) indexed_.append(nextPacket_);
            write_(frame.payload);
            if (padding.bytes > 0) write_(QByteArray(padding.bytes, '\0'));
            ++nextPacket_;
            return;
        }
        case 'E':
            // From here on, feed drops every frame and answers kEnded.
            ended_ = true;
            return;
        default:
            return;  // metadata and other frames are not part of the file
    }
}

}  // namespace vantrel
