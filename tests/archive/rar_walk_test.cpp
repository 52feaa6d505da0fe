#include "archive/rar_walk.h"

#include <gtest/gtest.h>

#include <functional>

#include "archive/archive_selection.h"
#include "support/archive_writers.h"

namespace vantrel {
namespace {

using test::Rar4Writer;

// Walks `file` as the listing does, one request per wanted range; the number of requests.
int walk(RarWalk& walker, const QByteArray& file, qint64 firstRequest = 64) {
    int requests = 1;
    RarWalk::Step step = walker.advance(file.first(std::min<qint64>(firstRequest, file.size())), 0);
    while (step == RarWalk::Step::kNeedBytes && requests < 10000) {
        const ByteRange want = walker.wanted();
        step = walker.advance(file.mid(want.position, want.length), want.position);
        ++requests;
    }
    return requests;
}

Rar4Writer sample(int files) {
    Rar4Writer rar;
    for (int i = 0; i < files; ++i)
        rar.add("f" + QByteArray::number(i) + ".bin", QByteArray(1000 + i, char('0' + i)));
    return rar;
}

TEST(RarWalk, OneRequestPerFileHeaderAfterTheFirst) {
    for (int n : {1, 3, 10}) {
        const QByteArray file = sample(n).build();
        RarWalk walker(file.size());
        EXPECT_EQ(walk(walker, file), n + 1) << n;
        ASSERT_EQ(walker.step(), RarWalk::Step::kDone) << walker.error().toStdString();
        EXPECT_EQ(walker.fileCount(), n);
        // Marker, main header, the files, the end block.
        ASSERT_EQ(walker.blocks().size(), n + 3);
        EXPECT_EQ(walker.blocks().back().type, RarBlock::kEnd);
        const RarBlock& last = walker.blocks()[n + 1];
        EXPECT_EQ(last.entry.path, QStringLiteral("f%1.bin").arg(n - 1));
        EXPECT_EQ(last.entry.size, 1000 + n - 1);
        EXPECT_EQ(file.mid(last.position + last.headerSize, last.dataSize),
                  QByteArray(1000 + n - 1, char('0' + n - 1)));
    }
}

TEST(RarWalk, FoldersNamesAndSolidArchives) {
    Rar4Writer rar;
    rar.solid = true;
    rar.files.append(Rar4Writer::File{"docs", "", true});
    rar.files.append(
        Rar4Writer::File{"docs\\\x81"
                         "ber.txt",
                         "x"});
    rar.files.append(Rar4Writer::File{"\xC3\xA9t\xC3\xA9.txt", "y", false, true});
    // The OEM name, a zero byte, then RAR's encoding: high byte 0x04, flags "2,0,0,0"
    // (a full character, then three single bytes) for U+0416 "Ж" followed by "abc", and a
    // padding byte.
    rar.files.append(Rar4Writer::File{QByteArray("?abc\0\x04\x80\x16\x04"
                                                 "abc",
                                                 13),
                                      "z", false, true});
    const QByteArray file = rar.build();
    RarWalk walker(file.size());
    walk(walker, file, file.size());
    ASSERT_EQ(walker.step(), RarWalk::Step::kDone) << walker.error().toStdString();
    EXPECT_TRUE(walker.solid());
    EXPECT_EQ(walker.fileCount(), 3);
    const auto& blocks = walker.blocks();
    EXPECT_TRUE(blocks[2].entry.folder);
    EXPECT_EQ(blocks[3].entry.path, QStringLiteral("docs\\über.txt"));
    EXPECT_EQ(blocks[4].entry.path, QStringLiteral("été.txt"));
    EXPECT_EQ(blocks[5].entry.path, QStringLiteral("Жabc"));
}

TEST(RarWalk, DamagedHeadersEndTheWalk) {
    const QByteArray good = sample(2).build();
    const qint64 firstFile = 7 + 13;
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> change;
    };
    auto setU16 = [](QByteArray& f, qint64 at, quint16 v) {
        f[at] = static_cast<char>(v & 0xFF);
        f[at + 1] = static_cast<char>(v >> 8);
    };
    const Case cases[] = {
        {"not a RAR marker", [](QByteArray& f) { f[3] = 'X'; }},
        {"a RAR 5 marker", [](QByteArray& f) { f[6] = 1; }},
        {"a header shorter than its fields", [&](QByteArray& f) { setU16(f, firstFile + 5, 20); }},
        {"a header shorter than a block head", [&](QByteArray& f) { setU16(f, firstFile + 5, 3); }},
        {"a name past its header", [&](QByteArray& f) { setU16(f, firstFile + 26, 200); }},
        {"a packed size past the file", [&](QByteArray& f) { f[firstFile + 10] = 0x7F; }},
        {"a 64-bit packed size that would wrap",
         [&](QByteArray& f) {
             setU16(f, firstFile + 3, 0x8100);
             for (int i = 0; i < 4; ++i)
                 f[firstFile + 32 + i] = '\xFF';
         }},
        {"an unknown block type", [&](QByteArray& f) { f[firstFile + 2] = 0x10; }},
        {"encrypted headers", [](QByteArray& f) { f[7 + 3] = '\x80'; }},
        {"a volume of a split archive", [](QByteArray& f) { f[7 + 3] = 1; }},
        {"an impossible date", [&](QByteArray& f) { f[firstFile + 22] = 0; }},
        {"a file cut inside a header", [](QByteArray& f) { f.chop(f.size() - 30); }},
    };
    for (const Case& c : cases) {
        QByteArray file = good;
        c.change(file);
        RarWalk walker(file.size());
        walk(walker, file);
        EXPECT_EQ(walker.step(), RarWalk::Step::kInvalid) << c.what;
    }
}

// A file header with 64-bit sizes whose high half makes the size negative when read as a
// signed number: the walk would jump back before the block and go round for ever.
TEST(RarWalk, AHugeHighSizeDoesNotTurnTheWalkBack) {
    QByteArray file = Rar4Writer().build().first(7 + 13);  // marker and main header
    QByteArray header(40 + 1, '\0');
    header[2] = 0x74;
    header[3] = 0x00;
    header[4] = static_cast<char>(0x81);  // flags 0x8100: data size, 64-bit sizes
    header[5] = static_cast<char>(header.size());
    header[7] = 5;                         // packed size, low half
    header[20] = 0x00;                     // a valid date: 1 January 2025, 12:00
    header[21] = 0x60;
    header[22] = 0x21;
    header[23] = 0x5A;
    header[26] = 1;                        // name length
    for (int i = 32; i < 36; ++i) header[i] = '\xFF';  // packed size, high half
    header[40] = 'a';
    file += header + QByteArray(5, 'x');
    RarWalk walker(file.size());
    EXPECT_LE(walk(walker, file, file.size()), 2);
    EXPECT_EQ(walker.step(), RarWalk::Step::kInvalid);
}

TEST(RarSelection, KeepsEveryBlockButTheFilesNotPicked) {
    Rar4Writer rar = sample(3);
    rar.files.insert(1, Rar4Writer::File{"folder", "", true});
    const QByteArray file = rar.build();
    RarWalk walker(file.size());
    walk(walker, file, file.size());
    ASSERT_EQ(walker.step(), RarWalk::Step::kDone);
    // Blocks: marker, main, f0, folder, f1, f2, end. Pick f2 and the folder.
    const ArchiveSelection selection = ArchiveSelection::forRar(walker.blocks(), {5, 3});
    QByteArray result;
    for (const ByteRange& r : selection.ranges)
        result += file.mid(r.position, r.length);
    Rar4Writer expected;
    expected.files.append(rar.files[3]);
    EXPECT_EQ(result, expected.build());
    EXPECT_EQ(selection.pickedTotal, rar.files[3].data.size());
}

}  // namespace
}  // namespace vantrel
