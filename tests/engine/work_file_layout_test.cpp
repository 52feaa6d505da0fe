/*
 * Checks the on-disk layout of a work file: the download data comes first, then an index area
 * holding the index text, one zero byte, zero padding and a 16-byte trailer of "~VTINDEX" followed
 * by the data end as a little-endian 64-bit number. MemoryFile, readerOf(QBuffer) and
 * readerOf(descriptor) all yield the same ReadAt callback, so readEmbeddedIndex is run against
 * each source. The tests cover how the area is sized, its exact bytes, reading it back, the
 * 32-byte written-piece records kept after the text, refusal of malformed trailers with a status
 * and an error text, and how many bytes a read may cost.
 */
#include "engine/work_file_layout.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <limits>

#include "engine/index_sections.h"
#include "support/temp_home.h"

namespace vantrel {
namespace {

namespace layout = WorkFileLayout;

// Shifts the value, cast to unsigned, one byte at a time with the least significant byte first, so
// a negative value comes out in two's complement; 1000 (0x3E8) gives e8 03 followed by six zero
// bytes, the same form as a trailer's data end.
QByteArray littleEndian(qint64 value) {
    QByteArray bytes;
    for (int i = 0; i < 8; ++i)
        bytes += char(quint64(value) >> (8 * i) & 0xff);
    return bytes;
}

// Has a FILE section as well as an HTTP0 one; a text without its FILE section is refused when read
// back.
TIndFile sampleIndex() {
    TIndFile index;
    index.WriteNumber(u"FILE", u"Size", 1000);
    index.WriteNumber(u"HTTP0", u"Start", 10);
    return index;
}

// A work file held in memory, read the way the engine reads a file.
struct MemoryFile {
    QByteArray bytes;

    // Behaves like a positioned file read: it returns -1 for a position before 0 or past the end,
    // 0 at the end, and a short count near the end, so 16 bytes asked for at size - 10 return 10.
    layout::ReadAt reader() {
        return [this](qint64 position, char* data, qint64 length) -> qint64 {
            if (position < 0 || position > bytes.size()) return -1;
            const qint64 n = std::min<qint64>(length, bytes.size() - position);
            std::memcpy(data, bytes.constData() + position, size_t(n));
            return n;
        };
    }
    // Treats the whole byte array as the file, so the trailer is looked for in its last 16 bytes.
    layout::EmbeddedIndex read() { return layout::readEmbeddedIndex(reader(), bytes.size()); }
};

TEST(WorkFileLayout, IndexAreaHoldsTextZeroByteAndTrailer) {
    const struct {
        qint64 textLength, areaSize;
    } cases[] = {
        {0, 4096},    {138, 4096},
        {4079, 4096}, {4080, 8192},  // text + zero byte + trailer is 4097 bytes
        {4085, 8192},  // (length div 4096 + 1) * 4096 would leave the trailer over the text
        {8175, 8192}, {8176, 12288},
    };
    // Each area is the smallest multiple of 4096 that holds the text, one zero byte and the 16
    // trailer bytes: 8175 + 17 = 8192 still fits, while 8176 + 17 = 8193 moves to 12288.
    for (const auto& c : cases)
        EXPECT_EQ(layout::indexAreaSizeFor(c.textLength), c.areaSize) << c.textLength;
}

TEST(WorkFileLayout, EncodesTheIndexAreaByteForByte) {
    const QByteArray text = "[FILE]Size=1000\r\n[FILE]Check=898EA4D1";
    QByteArray expected = text;
    expected += '\0';
    // The padding fills what is left after the 16-byte trailer, the text and its zero byte.
    expected += QByteArray(4096 - 16 - text.size() - 1, '\0');
    expected += "~VTINDEX";
    expected += QByteArray::fromHex("0201000000000000");  // 258, least significant byte first
    EXPECT_EQ(layout::encodeIndexArea(text, 258, 0), expected);
    // An existing area size of 0 and one of exactly 4096 give the same bytes, because 4096 is
    // already the size the text needs.
    EXPECT_EQ(layout::encodeIndexArea(text, 258, 4096), expected);

    // A larger area already in the file is kept; a text that outgrows it gets a larger one.
    EXPECT_EQ(layout::encodeIndexArea(text, 0, 8192).size(), 8192);
    // 5000 text bytes plus 17 exceed the 4096 offered, so the next multiple, 8192, is used.
    EXPECT_EQ(layout::encodeIndexArea(QByteArray(5000, 'x'), 0, 4096).size(), 8192);
    // The trailer encodes whatever data end it is given, -2 as fe ff ff ff ff ff ff ff; checking
    // that value is left to the reader.
    EXPECT_EQ(layout::encodeTrailer(-2),
              QByteArray("~VTINDEX") + QByteArray::fromHex("feffffffffffffff"));
}

TEST(WorkFileLayout, IndexReadsBackFromMemoryDeviceAndDescriptor) {
    const TIndFile index = sampleIndex();
    const QByteArray data(1000, 'd');
    // 1000 data bytes followed by a 4096-byte area, so every source must report a data end of 1000
    // and an area size of 4096.
    const QByteArray file = data + layout::encodeIndexArea(index.EmbeddedText(), 1000, 0);

    MemoryFile memory{file};
    QBuffer buffer;
    buffer.setData(file);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    test::TempHome home;
    const QString path = home.path() + "/a.zip.Vantrel";
    test::writeFile(path, file);
    // A raw POSIX descriptor, so the readerOf overload for an int is exercised as well as the Qt
    // device one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);

    for (const layout::ReadAt& reader :
         {memory.reader(), layout::readerOf(buffer), layout::readerOf(fd)}) {
        const layout::EmbeddedIndex read = layout::readEmbeddedIndex(reader, file.size());
        ASSERT_EQ(read.area.status, layout::AreaStatus::kFound) << qPrintable(read.area.error);
        EXPECT_EQ(read.area.dataEnd, 1000);
        EXPECT_EQ(read.area.size, 4096);
        EXPECT_EQ(read.index.Lines(), index.Lines());
    }
    ::close(fd);
}

// The pieces recorded behind the index count for that index only, and only as far as the
// records are whole and name ranges inside the data.
TEST(WorkFileLayout, WrittenPiecesBehindTheIndexReadBack) {
    const QByteArray text = sampleIndex().EmbeddedText();
    const qint64 dataEnd = 100000;
    QByteArray file =
        QByteArray(dataEnd, 'd') +
        layout::encodeIndexArea(text, dataEnd, layout::indexAreaSizeWithRecordFor(text.size()));
    const layout::EmbeddedIndex embedded =
        layout::readEmbeddedIndex(MemoryFile{file}.reader(), file.size());
    ASSERT_TRUE(embedded.area.found());
    EXPECT_TRUE(layout::readWrittenPieces(MemoryFile{file}.reader(), embedded).empty());

    // Records start recordStart(text length) bytes after the data end, and put overwrites the n-th
    // 32-byte slot in place, so the file size never changes.
    const qint64 at = dataEnd + layout::recordStart(text.size());
    const auto put = [&](int n, const QByteArray& record) {
        file.replace(at + n * 32, 32, record);
    };
    put(0, layout::encodeWrittenPiece(embedded.textCrc, 0, 4096));
    put(1, layout::encodeWrittenPiece(embedded.textCrc, 50000, 1000));
    const auto read = [&] {
        return layout::readWrittenPieces(MemoryFile{file}.reader(), embedded);
    };
    using Pieces = std::vector<std::pair<qint64, qint64>>;
    // Each piece reads back as a start and an end that is one past its last byte: start 50000 with
    // length 1000 becomes {50000, 51000}.
    EXPECT_EQ(read(), (Pieces{{0, 4096}, {50000, 51000}}));

    const struct {
        const char* what;
        QByteArray record;
    } stops[] = {
        {"of another index text", layout::encodeWrittenPiece(embedded.textCrc + 1, 7000, 10)},
        {"beyond the data", layout::encodeWrittenPiece(embedded.textCrc, dataEnd - 5, 10)},
        {"torn",
         layout::encodeWrittenPiece(embedded.textCrc, 7000, 10).left(20) + QByteArray(12, 'x')},
    };
    // Each bad record goes into slot 2 with a valid record in slot 3 behind it; that slot-3 record
    // is never returned, so reading stops at the first bad record: a checksum off by one, a range
    // that runs 5 bytes past the data end, or a record whose last 12 bytes are overwritten.
    for (const auto& stop : stops) {
        put(2, stop.record);
        put(3, layout::encodeWrittenPiece(embedded.textCrc, 9000, 10));
        EXPECT_EQ(read(), (Pieces{{0, 4096}, {50000, 51000}})) << stop.what;
    }

    // The sections of the index then start after what was written from their start on.
    IndexSections sections;
    sections.ok = true;
    sections.sections = {{"HTTP0", 1000, 9999, 0}, {"HTTP1", 50000, 50999, 0}};
    TMapClass written;
    written.Add(4096, 0);
    written.Add(1000, 50000);
    // HTTP0 (1000..9999) overlaps the piece written from 0 to 4095, so it now starts at 4096;
    // HTTP1 (50000..50999) is wholly written and is dropped. Received is the data end minus what
    // is still missing: 100000 - (9999 - 4096 + 1) = 94096.
    advanceOverWritten(sections, written, dataEnd);
    EXPECT_EQ(sections.sections, (QList<TaskSection>{{"HTTP0", 4096, 9999, 0}}));
    EXPECT_EQ(sections.received.Total(), dataEnd - (9999 - 4096 + 1));
}

TEST(WorkFileLayout, RefusesTrailersThatCannotBeRight) {
    const QByteArray text = sampleIndex().EmbeddedText();
    const QByteArray data(1000, 'd');
    const QByteArray good = data + layout::encodeIndexArea(text, 1000, 0);
    const qint64 size = good.size();
    // Keeps the magic and rewrites only the last 8 bytes, so each of these cases gets past the
    // magic check and fails, if at all, on the data end.
    auto withDataEnd = [&](qint64 dataEnd) { return good.left(size - 8) + littleEndian(dataEnd); };
    // The area from a data end up to the trailer must leave more than 138 bytes.
    const QByteArray tight = data + text + QByteArray(139 - text.size(), '\0');
    const struct {
        const char* what;
        QByteArray file;
        layout::AreaStatus status;
    } cases[] = {
        {"intact", good, layout::AreaStatus::kFound},
        {"an empty file", "", layout::AreaStatus::kNoTrailer},
        {"shorter than a trailer", "~VTINDEX", layout::AreaStatus::kNoTrailer},
        {"no magic", good.left(size - 16) + "~VTINDEx" + littleEndian(1000),
         layout::AreaStatus::kNoTrailer},
        {"a file that is only data", data, layout::AreaStatus::kNoTrailer},
        {"a negative data end", withDataEnd(-1), layout::AreaStatus::kInvalid},
        {"the smallest data end", withDataEnd(std::numeric_limits<qint64>::min()),
         layout::AreaStatus::kInvalid},
        {"a data end beyond the file", withDataEnd(size + 10), layout::AreaStatus::kInvalid},
        {"the largest data end", withDataEnd(std::numeric_limits<qint64>::max()),
         layout::AreaStatus::kInvalid},
        {"a data end inside the trailer", withDataEnd(size - 10), layout::AreaStatus::kInvalid},
        {"138 bytes before the trailer", tight.left(tight.size() - 1) + layout::encodeTrailer(1000),
         layout::AreaStatus::kInvalid},
        {"139 bytes before the trailer", tight + layout::encodeTrailer(1000),
         layout::AreaStatus::kFound},
        {"a data end in the data area: text not at the data end", withDataEnd(500),
         layout::AreaStatus::kInvalid},
        {"a data end at 0: the data is read as text", withDataEnd(0), layout::AreaStatus::kInvalid},
        {"text without its FILE section",
         data + layout::encodeIndexArea("[HTTP0]Start=10", 1000, 0), layout::AreaStatus::kInvalid},
        {"torn text",
         data + layout::encodeIndexArea(QByteArray(text).replace("Start=10", "Start=19"), 1000, 0),
         layout::AreaStatus::kInvalid},
        {"no zero byte before the trailer",
         data + QByteArray(4080, 'x').replace(0, text.size(), text) + layout::encodeTrailer(1000),
         layout::AreaStatus::kInvalid},
    };
    // A missing or mismatched magic gives kNoTrailer; a trailer whose data end, text or zero byte
    // does not fit gives kInvalid. Only kInvalid carries an error text, and any status other than
    // kFound leaves the index empty.
    for (const auto& c : cases) {
        MemoryFile file{c.file};
        const layout::EmbeddedIndex read = file.read();
        EXPECT_EQ(read.area.status, c.status) << c.what << ": " << qPrintable(read.area.error);
        EXPECT_EQ(read.area.error.isEmpty(), c.status != layout::AreaStatus::kInvalid) << c.what;
        if (c.status != layout::AreaStatus::kFound) {
            EXPECT_TRUE(read.index.isEmpty()) << c.what;
        }
    }
}

TEST(WorkFileLayout, ReadsNoMoreThanTheLongestText) {
    // An area of 64 MiB without a zero byte: the reader gives up after the longest text.
    const qint64 area = 64 * 1024 * 1024;
    qint64 bytesRead = 0;
    // Counts every byte requested. The trailer at area - 16 gives a data end of 0, and everything
    // else reads as '[' at position 0 and 'x' elsewhere, so no zero byte ever ends the text and
    // the reader must give up on its own.
    const layout::ReadAt reader = [&](qint64 position, char* data, qint64 length) -> qint64 {
        bytesRead += length;
        if (position == area - 16) {
            std::memcpy(data, layout::encodeTrailer(0).constData(), 16);
            return 16;
        }
        std::memset(data, position == 0 ? '[' : 'x', size_t(length));
        return length;
    };
    const layout::EmbeddedIndex read = layout::readEmbeddedIndex(reader, area);
    EXPECT_EQ(read.area.status, layout::AreaStatus::kInvalid);
    // Bounds the cost: the longest allowed text plus one 4096-byte step plus the trailer, not the
    // 64 MiB area.
    EXPECT_LE(bytesRead, TIndFile::kMaxTextBytes + 4096 + 16);

    const layout::ReadAt failing = [](qint64, char*, qint64) -> qint64 { return -1; };
    // A reader that fails on every read gives kReadError, not kNoTrailer, so a read failure is
    // never mistaken for a file with no index.
    EXPECT_EQ(layout::readEmbeddedIndex(failing, area).area.status, layout::AreaStatus::kReadError);
    MemoryFile cut{QByteArray(1000, 'd') + layout::encodeIndexArea("[FILE]", 1000, 0)};
    // Fails any read that overlaps bytes 1100 to 5079. The trailer at 5080 and the first 100 bytes
    // of the area still read, so the failure comes only while the text is being read, and must
    // still be reported as kReadError.
    const layout::ReadAt shortRead = [&](qint64 position, char* data, qint64 length) -> qint64 {
        return position < 1000 + 4080 && position + length > 1000 + 100
                   ? -1
                   : cut.reader()(position, data, length);
    };
    EXPECT_EQ(layout::readEmbeddedIndex(shortRead, cut.bytes.size()).area.status,
              layout::AreaStatus::kReadError);
}

}  // namespace
}  // namespace vantrel
