// Feeds arbitrary bytes, split into arbitrary reads, to the response-header scanner and parser.
// Invariants: nothing fed is lost or invented, a complete header never exceeds the cap, and
// the parsed values stay within their ranges.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "protocols/http_response_header.h"

using vantrel::HeaderScanner;
using vantrel::HttpResponseHeader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the read size, so splits are explored along with contents.
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1),
                           static_cast<qsizetype>(size - 1));

    HeaderScanner scanner;
    qsizetype fed = 0;
    while (fed < bytes.size() && scanner.state() == HeaderScanner::State::kIncomplete) {
        const qsizetype length = std::min(piece, bytes.size() - fed);
        scanner.feed(bytes.constData() + fed, length);
        fed += length;
    }
    if (scanner.buffered() != bytes.left(fed)) std::abort();
    if (scanner.state() == HeaderScanner::State::kComplete) {
        if (scanner.header() + scanner.body() != bytes.left(fed)) std::abort();
        if (scanner.header().size() > HeaderScanner::kMaxHeaderBytes) std::abort();
    }

    const HttpResponseHeader header(
        scanner.state() == HeaderScanner::State::kComplete ? scanner.header() : bytes);
    const int status = header.statusCode();
    if (status < 0 || status > 999) std::abort();
    if (const auto length = header.contentLength(); length && *length < 0) std::abort();
    if (const auto range = header.contentRange()) {
        if (range->first >= 0 && range->last < range->first) std::abort();
        if (range->total < -1) std::abort();
    }
    header.isChunked();
    header.values("Set-Cookie");
    return 0;
}
