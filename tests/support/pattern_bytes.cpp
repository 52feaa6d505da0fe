/*
 * Produces the bytes that tests compare downloads against. Each 8-byte aligned block is one mix()
 * of the seed's key XOR the block index, and each byte is taken low byte first from that word, so
 * any range follows from its offset alone.
 */
#include "support/pattern_bytes.h"

namespace vantrel::test {

namespace {

// splitmix64's finaliser: every input bit affects every output bit.
quint64 mix(quint64 x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

}  // namespace

QByteArray patternBytes(qint64 offset, qint64 length, quint32 seed) {
    if (offset < 0 || length <= 0) return {};
    QByteArray out(length, Qt::Uninitialized);
    const quint64 key = mix(seed);
    quint64 block = static_cast<quint64>(offset) / 8;
    quint64 word = mix(key ^ block);
    for (qint64 i = 0; i < length; ++i) {
        const quint64 position = static_cast<quint64>(offset + i);
        // The word changes only when a new block starts: offset 6, length 4 uses block 0 for bytes
        // 6–7 and block 1 for bytes 8–9.
        if (position / 8 != block) {
            block = position / 8;
            word = mix(key ^ block);
        }
        out[i] = static_cast<char>(word >> (8 * (position % 8)));
    }
    return out;
}

}  // namespace vantrel::test
