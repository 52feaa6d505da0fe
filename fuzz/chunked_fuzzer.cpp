// Decodes arbitrary bytes as a chunked body, once whole and once split into arbitrary reads.
// Invariants: every byte is either data or framing, and the split changes nothing: the same
// data, the same end, the same verdict.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "protocols/chunked_decoder.h"

using vantrel::ChunkedDecoder;
using vantrel::fuzz::check;

namespace {

struct Outcome {
    QByteArray data;
    qint64 framing = 0;
    bool done = false;
    bool error = false;
};

Outcome decode(const QByteArray& body, qsizetype piece) {
    ChunkedDecoder decoder;
    Outcome out;
    for (qsizetype at = 0; at < body.size() && !out.error && !out.done; at += piece) {
        const qsizetype length = std::min(piece, body.size() - at);
        const auto result =
            decoder.feed(body.constData() + at, length,
                         [&](const char* data, qint64 n) { out.data.append(data, n); });
        out.framing += result.framingBytes;
        out.error = result.error;
        out.done = decoder.done();
        check(!(out.error || out.done) || out.framing + out.data.size() == at + length,
              "at the end every byte read is data or framing");
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const qsizetype piece = 1 + data[0] % 16;
    const QByteArray body(reinterpret_cast<const char*>(data + 1),
                          static_cast<qsizetype>(size - 1));

    const Outcome whole = decode(body, body.size() ? body.size() : 1);
    const Outcome split = decode(body, piece);
    check(whole.done == split.done && whole.error == split.error,
          "the reads reach the same end as all the bytes at once");
    check(whole.error || whole.data == split.data, "the reads give the same data");
    check(whole.error || whole.done || whole.framing + whole.data.size() == body.size(),
          "every byte of an unfinished body is data or framing");
    return 0;
}
