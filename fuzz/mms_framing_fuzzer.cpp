// Reads arbitrary bytes as a Windows Media stream over HTTP, once whole and once in reads of
// a size the input picks: the frames, and where the stream breaks, must be the same. Header
// frames go through the ASF header reader and the padding rule, data frames through the send
// time reader: none may read outside its bytes or pad without bound. The same bytes recorded
// as a file must give the same file whatever the reads, and reading that file back for a
// resume must keep no more than it holds.

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "protocols/streaming/asf_header.h"
#include "protocols/streaming/mms_framing.h"
#include "protocols/streaming/mms_http_stream.h"

using namespace vantrel;
using vantrel::fuzz::check;

namespace {

struct Outcome {
    QList<QByteArray> frames;
    bool error = false;
};

Outcome read(QByteArrayView stream, qsizetype piece) {
    MmsFraming framing;
    Outcome out;
    std::optional<quint32> packetSize;
    for (qsizetype at = 0; at < stream.size() && !out.error; at += piece) {
        const auto result = framing.feed(
            stream.sliced(at, std::min(piece, stream.size() - at)), [&](const auto& frame) {
                out.frames.append(QByteArray(1, frame.type) + frame.payload);
                if (frame.type == 'H') {
                    if (const auto props = Asf::readHeader(frame.payload))
                        packetSize = props->fixedPacketSize();
                } else if (frame.type == 'D') {
                    (void)Asf::sendTime(frame.payload);
                    const Asf::Padding pad = Asf::paddingFor(frame.payload.size(), packetSize);
                    check(pad.bytes >= 0 && pad.bytes <= 0xFFFF, "padding stays within a packet");
                }
            });
        out.error = result == MmsFraming::Result::kError;
    }
    return out;
}

struct Recording {
    QByteArray file;
    MmsHttpStream::Result result = MmsHttpStream::Result::kMore;
};

Recording record(QByteArrayView stream, qsizetype piece) {
    Recording out;
    MmsHttpStream recorder({}, [&](QByteArrayView bytes) { out.file.append(bytes); });
    for (qsizetype at = 0; at < stream.size() && out.result == MmsHttpStream::Result::kMore;
         at += piece)
        out.result = recorder.feed(stream.sliced(at, std::min(piece, stream.size() - at)));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArrayView stream(reinterpret_cast<const char*>(data) + 1,
                                static_cast<qsizetype>(size - 1));
    const Outcome whole = read(stream, std::max<qsizetype>(1, stream.size()));
    const Outcome split = read(stream, piece);
    check(whole.error == split.error, "a split changes nothing: the verdict");
    check(whole.frames == split.frames, "a split changes nothing: the frames");

    Recording wholeFile = record(stream, std::max<qsizetype>(1, stream.size()));
    const Recording splitFile = record(stream, piece);
    check(wholeFile.result == splitFile.result, "a split changes nothing: the recording's end");
    check(wholeFile.file == splitFile.file, "a split changes nothing: the file");
    QBuffer file(&wholeFile.file);
    file.open(QIODevice::ReadOnly);
    if (const auto point = MmsHttpStream::resumePoint(file))
        check(point->keepBytes <= wholeFile.file.size(), "a resume keeps what the file holds");
    return 0;
}
