/*
 * Compresses bytes into a single gzip member with zlib, throwing std::runtime_error when zlib
 * cannot set up or finish the stream.
 */
#include "gzip_bytes.h"

#include <zlib.h>

#include <stdexcept>

namespace vantrel::test {

QByteArray gzipBytes(const QByteArray& data) {
    z_stream zs{};
    // A windowBits of 16 + MAX_WBITS makes zlib write a gzip header and trailer rather than the
    // zlib wrapper.
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound plus some slack lets a single Z_FINISH call write everything; the buffer is
    // then cut to total_out.
    QByteArray out(static_cast<qsizetype>(deflateBound(&zs, static_cast<uLong>(data.size()))) + 64,
                   '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.truncate(static_cast<qsizetype>(zs.total_out));
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}

}  // namespace vantrel::test
