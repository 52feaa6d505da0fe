#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

namespace vantrel::le {

// Little-endian fields of archive headers. Readers take a view and a position that the
// caller has checked to lie inside it (with `has`).

inline bool has(QByteArrayView bytes, qint64 at, qint64 count) {
    return at >= 0 && count >= 0 && at <= bytes.size() && count <= bytes.size() - at;
}

inline quint64 read(QByteArrayView bytes, qint64 at, int width) {
    quint64 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<quint8>(bytes[at + i]);
    return value;
}

inline quint16 u16(QByteArrayView bytes, qint64 at) {
    return static_cast<quint16>(read(bytes, at, 2));
}
inline quint32 u32(QByteArrayView bytes, qint64 at) {
    return static_cast<quint32>(read(bytes, at, 4));
}
inline quint64 u64(QByteArrayView bytes, qint64 at) {
    return read(bytes, at, 8);
}

inline void put(QByteArray& bytes, qint64 at, quint64 value, int width) {
    for (int i = 0; i < width; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

inline void append(QByteArray& bytes, quint64 value, int width) {
    const qsizetype at = bytes.size();
    bytes.resize(at + width);
    put(bytes, at, value, width);
}

}  // namespace vantrel::le
