#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace vantrel {

// What a recorder needs of an ASF file: the header's File Properties (packet size, duration,
// preroll), the padding rule of data packets, a data packet's send time, the Simple Index.
namespace Asf {

struct FileProperties {
    qint64 headerSize = 0;     // the header object's size: where the data object begins
    quint64 playDuration = 0;  // 100 ns units
    quint64 preroll = 0;       // ms
    quint32 minPacketSize = 0;
    quint32 maxPacketSize = 0;
    bool broadcast = false;

    // The media length in ms (play duration less preroll); 0 when unknown.
    qint64 durationMs() const;
    // Packets are padded to one fixed size only when the header names one within 1..65535.
    std::optional<quint32> fixedPacketSize() const;
};

// The File Properties of an ASF header (the Header Object with its sub-objects), read with
// every object size checked against the bytes; empty when there is none or it is damaged.
std::optional<FileProperties> readHeader(QByteArrayView header);

struct Padding {
    bool error = false;  // the packet is longer than the fixed size
    qint64 bytes = 0;    // zero bytes to add after the packet
};
// How a data packet of `length` bytes is padded: up to the fixed size when there is one;
// a longer packet is an error; without a fixed size (mode 2) it stays as it is.
Padding paddingFor(qint64 length, std::optional<quint32> fixedSize);

// The send time (ms) of a data packet, from its payload parsing information; empty when the
// packet is too short to hold it.
std::optional<quint32> sendTime(QByteArrayView packet);

// Whether a data packet goes into the index (the Part's rule: its fourth byte lacks 0x40).
bool indexed(QByteArrayView packet);

// The Simple Index object for the packets listed (one entry each, count 1); a video without
// any gets one entry for packet 0.
QByteArray simpleIndex(const QList<quint32>& packets, bool video);

}  // namespace Asf

}  // namespace vantrel
