/*
 * Tests the streaming parts: the "$"-framed MMS-over-HTTP parser, the ASF header and packet
 * readers, the recorder that turns frames into an ASF file with padded packets and a simple index,
 * resuming from a partly written file, Ultravox framing, the protocol and port fallback chain, and
 * the silence verdicts. The helpers build every byte sequence by hand, using little-endian fields
 * for MMS and ASF. Most parsers are fed a stream split at every possible byte. This shows they
 * keep partial frames across feeds and that the output does not depend on how reads fall.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QList>
#include <QUuid>

#include "protocols/http_response_header.h"
#include "protocols/streaming/asf_header.h"
#include "protocols/streaming/mms_framing.h"
#include "protocols/streaming/mms_http_stream.h"
#include "protocols/streaming/stream_fallback.h"
#include "protocols/streaming/stream_silence.h"
#include "protocols/streaming/ultravox_framing.h"

namespace vantrel {
namespace {

// Writes the low `width` bytes of value, least significant first; higher bits are dropped.
void put(QByteArray& out, quint64 value, int width) {
    for (int i = 0; i < width; ++i)
        out.append(static_cast<char>(value >> (8 * i) & 0xFF));
}

// A frame is '$', the type, and a 2-byte length. For H and D frames an 8-byte packet head follows:
// a 4-byte location, 0, 4, and the length repeated. Both lengths count the head plus the payload,
// so "packet one" gives 18 twice.
QByteArray mmsFrame(char type, const QByteArray& payload, quint32 location = 0) {
    QByteArray out("$");
    out.append(type);
    const bool packet = type == 'H' || type == 'D';
    put(out, payload.size() + (packet ? 8 : 0), 2);
    if (packet) {
        put(out, location, 4);
        out.append('\0');
        out.append('\x04');
        put(out, payload.size() + 8, 2);
    }
    return out + payload;
}

// Feeds the stream in two parts. A pending count of 0 afterwards shows that no part of a frame was
// left over.
QList<MmsFraming::Frame> frames(const QByteArray& stream, qsizetype firstRead) {
    MmsFraming framing;
    QList<MmsFraming::Frame> out;
    auto keep = [&](const MmsFraming::Frame& f) { out.append(f); };
    EXPECT_EQ(framing.feed(stream.first(firstRead), keep), MmsFraming::Result::kOk);
    EXPECT_EQ(framing.feed(stream.sliced(firstRead), keep), MmsFraming::Result::kOk);
    EXPECT_EQ(framing.pending(), 0);
    return out;
}

TEST(MmsFraming, FramesSplitAtEveryByteComeOutWhole) {
    const QByteArray stream = mmsFrame('H', "ASF header bytes") + mmsFrame('D', "packet one", 1) +
                              mmsFrame('M', "meta") + mmsFrame('D', "", 2) +
                              mmsFrame('E', QByteArray(4, '\0'));
    // The split runs from 0 to the full size, so both an empty first feed and an empty second feed
    // are covered.
    for (qsizetype split = 0; split <= stream.size(); ++split) {
        const QList<MmsFraming::Frame> got = frames(stream, split);
        ASSERT_EQ(got.size(), 5) << split;
        EXPECT_EQ(got[0].type, 'H');
        EXPECT_EQ(got[0].payload, "ASF header bytes");
        EXPECT_EQ(got[1].payload, "packet one");
        EXPECT_EQ(got[1].location, 1u);
        EXPECT_EQ(got[2].payload, "meta");
        // A D frame with an empty payload is still delivered as a frame.
        EXPECT_EQ(got[3].payload, "");
        EXPECT_EQ(got[4].type, 'E');
    }
}

// The first case does not start with '$'. The second is a D frame whose declared length of 4
// cannot hold the 8-byte packet head.
TEST(MmsFraming, BytesThatAreNoFrameBreakTheStream) {
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"no dollar sign", "XH\x08\x00" + QByteArray(8, '\0')},
        {"a data frame shorter than its packet head", QByteArray("$D\x04\x00"
                                                                 "abcd",
                                                                 8)},
    };
    for (const Case& c : cases) {
        MmsFraming framing;
        int seen = 0;
        EXPECT_EQ(framing.feed(c.bytes, [&](const auto&) { ++seen; }), MmsFraming::Result::kError)
            << c.what;
        EXPECT_EQ(seen, 0) << c.what;
        // The error sticks: once broken, even a valid frame is refused and nothing is handed out.
        EXPECT_EQ(framing.feed(mmsFrame('D', "x"), [&](const auto&) { ++seen; }),
                  MmsFraming::Result::kError)
            << c.what;
    }
}

// Turns the text form into the byte order ASF stores: toRfc4122 gives big-endian bytes, and the
// first three fields (4, 2 and 2 bytes) are reversed to little-endian.
QByteArray guid(const char* text) {
    QByteArray b = QUuid(text).toRfc4122();
    std::reverse(b.begin(), b.begin() + 4);
    std::reverse(b.begin() + 4, b.begin() + 6);
    std::reverse(b.begin() + 6, b.begin() + 8);
    return b;
}

// An ASF header with one other object and File Properties of the given packet sizes.
QByteArray asfHeader(quint32 minPacket, quint32 maxPacket, quint64 durationMs = 65000,
                     quint64 prerollMs = 3000) {
    QByteArray other = guid("{B7DC0791-A9B7-11CF-8EE6-00C00C205365}");
    // The object's size is 34: a 24-byte object head (GUID and size) plus 10 body bytes.
    put(other, 24 + 10, 8);
    other.append(QByteArray(10, 'x'));
    QByteArray props = guid("{8CABDCA1-A947-11CF-8EE4-00C00C205365}");
    // 104 = 24 head + 16 id + six 8-byte fields + four 4-byte fields.
    put(props, 104, 8);
    props.append(QByteArray(16, '\0'));  // file id
    put(props, 0, 8);                    // file size
    put(props, 0, 8);                    // creation date
    put(props, 0, 8);                    // packets
    // The durations are written in 100-ns units, so milliseconds are multiplied by 10000.
    put(props, durationMs * 10000, 8);   // play duration
    put(props, durationMs * 10000, 8);   // send duration
    put(props, prerollMs, 8);
    put(props, 2, 4);  // flags: seekable, not broadcast
    put(props, minPacket, 4);
    put(props, maxPacket, 4);
    put(props, 128000, 4);
    // The header object's head is 30 bytes: 16 GUID, 8 size, 4 object count, and two single bytes.
    QByteArray header = guid("{75B22630-668E-11CF-A6D9-00AA0062CE6C}");
    put(header, 30 + other.size() + props.size(), 8);
    put(header, 2, 4);
    header.append('\x01');
    header.append('\x02');
    return header + other + props;
}

TEST(AsfHeader, FilePropertiesAndThePaddingRule) {
    // Duration comes out as 62000: the 65000 ms play duration less the 3000 ms preroll. Equal
    // minimum and maximum packet sizes give the fixed size 3200.
    const auto props = Asf::readHeader(asfHeader(3200, 3200));
    ASSERT_TRUE(props);
    EXPECT_EQ(props->durationMs(), 62000);
    EXPECT_EQ(props->fixedPacketSize(), 3200u);
    EXPECT_FALSE(props->broadcast);

    struct Case {
        const char* what;
        quint32 min, max;
        qint64 length;
        bool error;
        qint64 pad;
    };
    // A packet shorter than the fixed size is padded up to it, 3000 needing 200. These headers'
    // sizes — 0, over 65535, gigabytes or unequal — give no padding. At 65535 a 1-byte packet
    // needs 65534.
    const Case cases[] = {
        {"a short packet is padded", 3200, 3200, 3000, false, 200},
        {"a full packet is not", 3200, 3200, 3200, false, 0},
        {"a longer packet is an error", 3200, 3200, 3201, true, 0},
        {"a size of 0 pads nothing", 0, 0, 100, false, 0},
        {"a size over 65535 pads nothing", 70000, 70000, 100, false, 0},
        {"gigabytes pad nothing", 0xFFFFFFF0, 0xFFFFFFF0, 100, false, 0},
        {"unequal sizes pad nothing", 1000, 2000, 100, false, 0},
        {"the largest size pads", 65535, 65535, 1, false, 65534},
    };
    for (const Case& c : cases) {
        const auto p = Asf::readHeader(asfHeader(c.min, c.max));
        ASSERT_TRUE(p) << c.what;
        const Asf::Padding padding = Asf::paddingFor(c.length, p->fixedPacketSize());
        EXPECT_EQ(padding.error, c.error) << c.what;
        EXPECT_EQ(padding.bytes, c.pad) << c.what;
    }
}

TEST(AsfHeader, DamagedHeadersGiveNothing) {
    const QByteArray good = asfHeader(100, 100);
    // 60 bytes end inside the File Properties object.
    EXPECT_FALSE(Asf::readHeader(good.first(60)));
    QByteArray objectTooBig = good;
    // Byte 3 of the first object's size field is raised, so the object claims far more bytes than
    // the header holds.
    objectTooBig[30 + 16 + 3] = '\x7F';  // the first object's size
    EXPECT_FALSE(Asf::readHeader(objectTooBig));
    QByteArray headerTooBig = good;
    // Byte 4 of the header's size field adds 2^32 to the size.
    headerTooBig[16 + 4] = '\x01';
    EXPECT_FALSE(Asf::readHeader(headerTooBig));
    // All zeros do not start with the header object's GUID.
    EXPECT_FALSE(Asf::readHeader(QByteArray(200, '\0')));
}

TEST(AsfPacket, SendTimeIndexBitAndTheSimpleIndex) {
    // Error correction (0x82 + 2 bytes), length types 0x11 (sequence 1 byte... here: packet
    // length absent, sequence 1 byte, padding 1 byte), property flags, then the send time.
    QByteArray packet("\x82\x00\x00\x0A\x5D", 5);
    packet.append('\x01');  // sequence
    packet.append('\x00');  // padding length
    // The send time sits at bytes 7-10 after the five flag bytes and two 1-byte fields, so a
    // 9-byte cut leaves it incomplete.
    put(packet, 123456, 4);
    put(packet, 100, 2);
    EXPECT_EQ(Asf::sendTime(packet), 123456u);
    EXPECT_FALSE(Asf::sendTime(packet.first(9)));
    // A fourth byte with the 0x40 bit set marks a packet that is not indexed; 0x0A has the bit
    // clear.
    EXPECT_FALSE(Asf::indexed(QByteArray("\x82\x00\x00\x4A", 4)));
    EXPECT_TRUE(Asf::indexed(QByteArray("\x82\x00\x00\x0A", 4)));

    // Each entry is 6 bytes (a 4-byte packet number and a 2-byte count), so two entries add 12 to
    // the 56 fixed bytes. Byte 16 is the low byte of the object size: 68. The last entry is packet
    // 9 with a count of 1.
    const QByteArray index = Asf::simpleIndex({3, 9}, false);
    EXPECT_EQ(index.size(), 56 + 12);
    EXPECT_EQ(static_cast<quint8>(index[16]), 68);
    EXPECT_EQ(index.right(6), QByteArray("\x09\x00\x00\x00\x01\x00", 6));
    // With the flag true, an empty list still gets one 6-byte entry.
    EXPECT_EQ(Asf::simpleIndex({}, true).size(), 56 + 6);
    EXPECT_EQ(Asf::simpleIndex({}, false).size(), 56);
}

// A data packet of `length` bytes sent at `sendMs`; `keyFrame` leaves the 0x40 bit of its
// fourth byte clear, which puts it in the index. (The bit also says that a 2-byte packet
// length follows the flags.)
QByteArray asfPacket(quint32 sendMs, bool keyFrame, qsizetype length = 40) {
    // Without keyFrame the 0x40 bit announces a 2-byte packet length, written right after the
    // flags. leftJustified only pads with 'p' and never cuts, so `length` must be at least the 15
    // or 13 head bytes.
    QByteArray packet("\x82\x00\x00", 3);
    packet.append(keyFrame ? '\x0A' : '\x4A');
    packet.append('\x5D');
    if (!keyFrame) put(packet, length, 2);
    packet.append('\x01');  // sequence
    packet.append('\x00');  // padding length
    put(packet, sendMs, 4);
    put(packet, 100, 2);
    return packet.leftJustified(length, 'p');
}

TEST(MmsHttpStream, RequestsOfTheProbeAndOfPlay) {
    const QString probe = MmsHttpStream::probeRequest();
    EXPECT_TRUE(probe.contains("User-Agent: NSPlayer/11.0.5721.5145\r\n"));
    // The probe asks from time 0 and never contains xPlayStrm, which marks the play request.
    EXPECT_TRUE(probe.contains("stream-time=0,stream-offset=0:0,request-context=1,max-duration=0"));
    EXPECT_FALSE(probe.contains("xPlayStrm"));
    EXPECT_TRUE(probe.endsWith("Connection: Close\r\n"));

    const QString onDemand = MmsHttpStream::playRequest("7731", 12345, true);
    EXPECT_TRUE(onDemand.contains(
        "Pragma: no-cache,rate=1.000000,stream-time=12345,stream-offset=4294967295:4294967295,"
        "request-context=1,max-duration=0\r\n"));
    EXPECT_TRUE(onDemand.contains("Pragma: client-id=7731\r\n"));
    EXPECT_TRUE(onDemand.contains("Pragma: xPlayStrm=1\r\n"));

    // Live: no client id is given, and the 12345 is left out entirely.
    const QString live = MmsHttpStream::playRequest({}, 12345, false);
    EXPECT_TRUE(live.contains("Pragma: no-cache,rate=1.000000,request-context=1\r\n"));
    EXPECT_FALSE(live.contains("client-id"));
    EXPECT_FALSE(live.contains("stream-time"));
}

TEST(MmsHttpStream, WhatAnAnswerMeans) {
    struct Case {
        const char* what;
        const char* header;
        bool stream, broadcast;
        const char* clientId;
    };
    const Case cases[] = {
        {"on demand",
         "HTTP/1.0 200 OK\r\nContent-Type: application/vnd.ms.wms-hdr.asfv1\r\n"
         "Pragma: no-cache,client-id=3320437,features=\"seekable,stridable\"\r\n"
         "Pragma: client-id=999\r\n",
         true, false, "3320437"},
        {"live",
         "HTTP/1.0 200 OK\r\nContent-Type: application/x-mms-framed\r\n"
         "Pragma: features=\"broadcast,playlist\"\r\n",
         true, true, ""},
        {"features alone",
         "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nPragma: features=\"\"\r\n", true, false,
         ""},
        {"a type with parameters",
         "HTTP/1.0 200 OK\r\nContent-Type: Application/Octet-Stream; x=1\r\n", true, false, ""},
        {"an ASF file is a plain file", "HTTP/1.0 200 OK\r\nContent-Type: video/x-ms-asf\r\n",
         false, false, ""},
        {"a web page", "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n", false, false, ""},
        {"an error", "HTTP/1.0 404 Not Found\r\nContent-Type: application/octet-stream\r\n", false,
         false, ""},
    };
    for (const Case& c : cases) {
        const auto answer =
            MmsHttpStream::answer(HttpResponseHeader(QByteArray(c.header) + "\r\n"));
        EXPECT_EQ(answer.stream, c.stream) << c.what;
        EXPECT_EQ(answer.broadcast, c.broadcast) << c.what;
        EXPECT_EQ(answer.clientId, QString(c.clientId)) << c.what;
    }
}

// The header as a "$H" frame carries the Data Object's 50-byte head after the header.
QByteArray headerWithDataHead(quint32 packetSize) {
    return asfHeader(packetSize, packetSize) + QByteArray(50, 'd');
}

TEST(MmsHttpStream, FramesBecomeAnAsfFileWhateverTheReads) {
    const QByteArray header = headerWithDataHead(64);
    // The M frame is dropped. E ends the recording, so the D frame and the text after it are never
    // written.
    const QByteArray body =
        mmsFrame('H', header) + mmsFrame('D', asfPacket(0, true), 0) + mmsFrame('M', "metadata") +
        mmsFrame('D', asfPacket(500, false, 64), 1) + mmsFrame('D', asfPacket(1000, true), 2) +
        mmsFrame('E', "") + mmsFrame('D', asfPacket(1500, true), 3) + "after the end";
    // Packets are padded to the fixed 64 bytes with zeros, not with the 'p' filler, while the
    // 64-byte packet passes unchanged.
    QByteArray expected = header + asfPacket(0, true).leftJustified(64, '\0') +
                          asfPacket(500, false, 64) + asfPacket(1000, true).leftJustified(64, '\0');
    for (qsizetype split = 0; split <= body.size(); ++split) {
        QByteArray file;
        MmsHttpStream stream({}, [&](QByteArrayView b) { file.append(b); });
        EXPECT_NE(stream.feed(QByteArrayView(body).first(split)), MmsHttpStream::Result::kError);
        EXPECT_EQ(stream.feed(QByteArrayView(body).sliced(split)), MmsHttpStream::Result::kEnded)
            << split;
        ASSERT_EQ(file, expected) << "split at " << split;
        // mediaMs is the last written packet's send time. Only key frames, at packet numbers 0 and
        // 2, enter the index.
        EXPECT_EQ(stream.mediaMs(), 1000);
        EXPECT_EQ(stream.packetsWritten(), 3u);
        EXPECT_EQ(stream.index(false), Asf::simpleIndex({0, 2}, false));
    }
}

TEST(MmsHttpStream, AResumeCutsThePartialPacketAndSkipsWhatTheFileHolds) {
    const QByteArray header = headerWithDataHead(64);
    // The header, three whole 64-byte packets, and 30 bytes of a fourth.
    QByteArray saved = header + asfPacket(0, true, 64) + asfPacket(400, false, 64) +
                       asfPacket(800, true, 64) + asfPacket(1200, false, 64).first(30);
    QBuffer file(&saved);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const auto point = MmsHttpStream::resumePoint(file);
    ASSERT_TRUE(point);
    // keepBytes stops before the partial packet. The stream time is 800 ms, the send time of the
    // last whole packet.
    EXPECT_EQ(point->keepBytes, header.size() + 3 * 64);
    EXPECT_EQ(point->packets, 3u);
    EXPECT_EQ(point->streamTimeMs, 800);
    EXPECT_EQ(point->indexedPackets, (QList<quint32>{0, 2}));

    // The server answers from the last whole packet's time: header again, packet 2 again.
    MmsHttpStream::Options from;
    // The file already holds the header, and packetsHeld = 3 makes the server's repeat of packet
    // location 2 be skipped, so only the 1200 packet is written. The index carries on from the
    // saved key frames.
    from.writeHeader = false;
    from.packetsHeld = point->packets;
    from.properties = point->properties;
    from.indexedPackets = point->indexedPackets;
    QByteArray more;
    MmsHttpStream stream(from, [&](QByteArrayView b) { more.append(b); });
    EXPECT_EQ(stream.feed(mmsFrame('H', header) + mmsFrame('D', asfPacket(800, true, 64), 2) +
                          mmsFrame('D', asfPacket(1200, false, 64), 3) + mmsFrame('E', "")),
              MmsHttpStream::Result::kEnded);
    EXPECT_EQ(more, asfPacket(1200, false, 64));
    EXPECT_EQ(stream.index(false), Asf::simpleIndex({0, 2}, false));

    // Without a whole header, or packets of no fixed size, there is nothing to go on from.
    QByteArray cut = header.first(header.size() - 60);
    QBuffer cutFile(&cut);
    ASSERT_TRUE(cutFile.open(QIODevice::ReadOnly));
    EXPECT_FALSE(MmsHttpStream::resumePoint(cutFile));
    QByteArray unpadded = asfHeader(64, 128) + QByteArray(50, 'd') + asfPacket(0, true);
    QBuffer unpaddedFile(&unpadded);
    ASSERT_TRUE(unpaddedFile.open(QIODevice::ReadOnly));
    EXPECT_FALSE(MmsHttpStream::resumePoint(unpaddedFile));
}

TEST(MmsHttpStream, BodiesThatCannotBeRecorded) {
    const struct {
        const char* what;
        QByteArray body;
    } cases[] = {
        {"data before the header", mmsFrame('D', asfPacket(0, true))},
        {"a packet longer than the size",
         mmsFrame('H', headerWithDataHead(64)) + mmsFrame('D', asfPacket(0, true, 65))},
        {"no framing", QByteArray("<html>not a stream</html>")},
    };
    for (const auto& c : cases) {
        MmsHttpStream stream({}, [](QByteArrayView) {});
        EXPECT_EQ(stream.feed(c.body), MmsHttpStream::Result::kError) << c.what;
        EXPECT_FALSE(stream.error().isEmpty()) << c.what;
    }
}

// An optional leading zero, 'Z', 0, the message class in the high nibble, 1, then a 2-byte
// big-endian length: 300 is written as 0x01 0x2C.
QByteArray uvxFrame(int messageClass, const QByteArray& payload, bool leadingZero = false) {
    QByteArray out;
    if (leadingZero) out.append('\0');
    out.append('Z');
    out.append('\0');
    out.append(static_cast<char>(messageClass << 4));
    out.append('\x01');
    out.append(static_cast<char>(payload.size() >> 8));
    out.append(static_cast<char>(payload.size() & 0xFF));
    return out + payload;
}

TEST(UltravoxFraming, HeadsSplitAtEveryByteOnlyDataPasses) {
    const QByteArray audio1(300, 'a');
    const QByteArray audio2 = "second";
    // Classes 7 and 8 carry data; the class 2 frame is dropped. The third frame is preceded by a
    // zero byte, which must be skipped and counted as framing.
    const QByteArray stream =
        uvxFrame(7, audio1) + uvxFrame(2, "metadata") + uvxFrame(8, audio2, true);
    for (qsizetype split = 0; split <= stream.size(); ++split) {
        UltravoxFraming framing;
        QByteArray data;
        auto keep = [&](QByteArrayView b) { data.append(b); };
        ASSERT_TRUE(framing.feed(QByteArrayView(stream).first(split), keep));
        ASSERT_TRUE(framing.feed(QByteArrayView(stream).sliced(split), keep));
        EXPECT_EQ(data, audio1 + audio2) << split;
        // Every byte is either passed on as data or counted in framingBytes.
        EXPECT_EQ(framing.framingBytes() + data.size(), stream.size()) << split;
    }
    UltravoxFraming broken;
    EXPECT_FALSE(broken.feed("not ultravox", [](QByteArrayView) {}));
}

using Fallback = StreamFallback;
using P = Fallback::Protocol;
using F = Fallback::Failure;

// Ports no test could own, replaced: the chain must follow the table given.
const Fallback::Ports kPorts{15554, 17070, 18080, 10080, 11755};

// Applies failures until next() gives none. The returned steps leave out the start.
QList<Fallback::Step> chain(Fallback::Step start, QList<F> failures) {
    Fallback fallback(start, kPorts);
    QList<Fallback::Step> steps;
    for (F failure : failures) {
        const auto next = fallback.next(failure);
        if (!next) break;
        steps.append(*next);
    }
    return steps;
}

TEST(StreamFallback, EachPortOncePerAttempt) {
    struct Case {
        const char* what;
        Fallback::Step start;
        QList<F> failures;
        QList<Fallback::Step> expected;
    };
    // After RTSP is refused, 7070 is tried, but after a time-out 8080 is tried instead; RTSP never
    // goes back to its start port. MMS over HTTP falls to MMS over TCP and then RTSP only from
    // port 80. On a port outside the table it has no next step.
    const Case cases[] = {
        {"refused RTSP: 554, 7070, 80, then MMS over TCP, and not back to 554",
         {P::kRtsp, 15554},
         {F::kRefused, F::kRefused, F::kRefused, F::kRefused, F::kRefused},
         {{P::kRtsp, 17070}, {P::kRtsp, 10080}, {P::kMmsTcp, 11755}}},
        {"timed-out RTSP: 554, 8080, 80, and not round again",
         {P::kRtsp, 15554},
         {F::kTimedOut, F::kTimedOut, F::kTimedOut, F::kTimedOut},
         {{P::kRtsp, 18080}, {P::kRtsp, 10080}}},
        {"MMS over HTTP not found on 80: MMS over TCP, then RTSP",
         {P::kMmsHttp, 10080},
         {F::kNotFound, F::kClosedEmpty, F::kRefused, F::kRefused, F::kRefused},
         {{P::kMmsTcp, 11755}, {P::kRtsp, 15554}, {P::kRtsp, 17070}, {P::kRtsp, 10080}}},
        {"MMS over HTTP on another port has nowhere to go", {P::kMmsHttp, 8000}, {F::kRefused}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chain(c.start, c.failures), c.expected) << c.what;
}

TEST(StreamSilence, EnoughMediaMakesASilenceTheEnd) {
    using namespace StreamSilence;
    // After a time-out, RTSP counts as complete only past 30000 ms of media. After a failed
    // reconnect the threshold is 10000 ms.
    EXPECT_EQ(rtsp(Cause::kTimeOut, 30000), Verdict::kTimedOut);
    EXPECT_EQ(rtsp(Cause::kTimeOut, 30001), Verdict::kComplete);
    EXPECT_EQ(rtsp(Cause::kReconnectFailed, 10000), Verdict::kTimedOut);
    EXPECT_EQ(rtsp(Cause::kReconnectFailed, 10001), Verdict::kComplete);
    // 58000 ms against 60000 counts as complete, while 57999 does not.
    EXPECT_EQ(mms(58000, 60000), Verdict::kComplete);
    EXPECT_EQ(mms(57999, 60000), Verdict::kTimedOut);
    EXPECT_EQ(mms(99999, 0), Verdict::kTimedOut);  // a live stream has no end to be near
}

}  // namespace
}  // namespace vantrel
