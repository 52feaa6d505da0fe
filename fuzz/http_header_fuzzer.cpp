// Feeds arbitrary bytes to the response-header scanner, once whole and once split into
// arbitrary reads, and parses what it found. Invariants: nothing fed is lost or invented, a
// complete header never exceeds the cap, the split changes nothing but what it must (below),
// and the parsed values stay within their ranges.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "protocols/http_response_header.h"

using vantrel::HeaderScanner;
using vantrel::HttpResponseHeader;
using vantrel::fuzz::check;

namespace {

struct Scan {
    HeaderScanner::State state = HeaderScanner::State::kIncomplete;
    QByteArray header;
    bool endedWithARead = false;  // complete, and no byte of the last read after the header
};

Scan scan(const QByteArray& bytes, qsizetype piece) {
    HeaderScanner scanner;
    qsizetype fed = 0;
    while (fed < bytes.size() && scanner.state() == HeaderScanner::State::kIncomplete) {
        const qsizetype length = std::min(piece, bytes.size() - fed);
        scanner.feed(bytes.constData() + fed, length);
        fed += length;
    }
    check(scanner.buffered() == bytes.left(fed), "nothing fed is lost or invented");
    const bool complete = scanner.state() == HeaderScanner::State::kComplete;
    if (complete) {
        check(scanner.header() + scanner.body() == bytes.left(fed),
              "the header and the body are what was fed");
        check(scanner.header().size() <= HeaderScanner::kMaxHeaderBytes,
              "a complete header is within the cap");
    }
    return {scanner.state(), complete ? scanner.header() : QByteArray(),
            complete && scanner.body().isEmpty()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the read size, so splits are explored along with contents.
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1),
                           static_cast<qsizetype>(size - 1));

    const Scan whole = scan(bytes, std::max<qsizetype>(bytes.size(), 1));
    const Scan split = scan(bytes, piece);
    if (split.endedWithARead) {
        // A header that ends where a read ends is taken there, as the server may send nothing
        // more; all the bytes at once may show it going on ("\n\r\n" then "\r", or a
        // Content-Range line).
        check(
            whole.state != HeaderScanner::State::kComplete || whole.header.startsWith(split.header),
            "a header taken at the end of a read is the start of the whole one");
    } else {
        check(split.state == whole.state && split.header == whole.header,
              "the reads give the same header as all the bytes at once");
    }

    const HttpResponseHeader header(whole.state == HeaderScanner::State::kComplete ? whole.header
                                                                                   : bytes);
    const int status = header.statusCode();
    check(status >= 0 && status <= 999, "the status has at most three digits");
    const auto length = header.contentLength();
    check(!length || *length >= 0, "a length is not negative");
    if (const auto range = header.contentRange()) {
        check(range->first < 0 || range->last >= range->first, "a range is not reversed");
        check(range->total >= -1, "a total is a number or unknown");
    }
    header.isChunked();
    header.values("Set-Cookie");
    return 0;
}
