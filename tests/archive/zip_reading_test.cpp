/*
 * Checks how a ZIP listing is read from raw bytes. ZipEndRecord::find locates the end record in
 * the file's tail. When needsZip64 says so, the ZIP64 locator and record replace the record's
 * fields. ZipDirectoryPlace::of turns the result into a checked start, size and shift, and
 * ZipDirectory::parse reads the central records from that slice. Files are built in memory by
 * test::ZipWriter, and each test changes or damages one link of that chain, then expects the read
 * to fail or the entries to keep exact positions, lengths, modes and names.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

#include "archive/zip_directory.h"
#include "archive/zip_end_record.h"
#include "support/archive_writers.h"

namespace vantrel {
namespace {

using test::ZipWriter;

// Three entries of different kinds (a short file, a folder whose name ends in a slash, and a
// 300-byte file) give every test several records with distinct offsets and lengths.
ZipWriter threeFiles() {
    ZipWriter zip;
    zip.add("a.txt", "alpha");
    zip.add("dir/", "");
    zip.add("b.bin", QByteArray(300, 'b'));
    return zip;
}

// The whole way from a file's bytes to its entries, as the listing does it.
std::optional<ZipDirectory> readAll(const QByteArray& file, QString* error) {
    // Only the last kMaxSearch bytes are searched, or the whole file if it is shorter, so a record
    // that a long comment pushes further back is not found.
    const QByteArrayView tail =
        QByteArrayView(file).last(std::min<qsizetype>(file.size(), ZipEndRecord::kMaxSearch));
    auto end = ZipEndRecord::find(tail, file.size());
    if (!end) {
        *error = QStringLiteral("no end record");
        return std::nullopt;
    }
    // The locator lies right before the end record, and its offset points at the ZIP64 end record;
    // readZip64Record copies that record's wider fields into end before the place is worked out.
    if (end->needsZip64()) {
        const auto at =
            ZipEndRecord::readLocator(QByteArrayView(file).sliced(end->locatorPosition()));
        if (!at || !end->readZip64Record(QByteArrayView(file).sliced(*at), *at, error))
            return std::nullopt;
    }
    const auto place = ZipDirectoryPlace::of(*end, error);
    if (!place) return std::nullopt;
    return ZipDirectory::parse(QByteArrayView(file).sliced(place->start, place->size), *place,
                               error);
}

TEST(ZipEndRecord, FoundOnlyWhereItsCommentEndsTheFile) {
    struct Case {
        const char* what;
        QByteArray comment;
        qsizetype tail;  // bytes searched; 0 = the whole file
        bool found;
    };
    // Twenty-eight bytes: four of text, the signature, then twenty zeros. Read as a record, its
    // comment length is zero, so it would end 22 bytes after its signature while the file runs 2
    // bytes further, and find must pass over it.
    const QByteArray falseRecord = QByteArray("see PK\x05\x06", 8) + QByteArray(20, '\0');
    const Case cases[] = {
        {"no comment", "", 22, true},
        {"short comment", "hello", 0, true},
        {"an end record inside the comment", falseRecord, 0, true},
        {"a comment over 4 KiB in the last 4096 bytes", QByteArray(5000, 'c'), 4096, false},
        {"a comment over 4 KiB in the last 65557 bytes", QByteArray(5000, 'c'), 0, true},
        {"the longest comment", QByteArray(65535, 'c'), 0, true},
    };
    for (const Case& c : cases) {
        ZipWriter zip = threeFiles();
        zip.comment = c.comment;
        const QByteArray file = zip.build();
        // A tail of 22 bytes with no comment is exactly one record. A tail of 0 means the normal
        // search window, which for the 65535-byte comment is 22 + 65535 bytes, the most a comment
        // can need.
        const qsizetype size =
            c.tail ? c.tail : std::min<qsizetype>(file.size(), ZipEndRecord::kMaxSearch);
        const auto end = ZipEndRecord::find(QByteArrayView(file).last(size), file.size());
        ASSERT_EQ(end.has_value(), c.found) << c.what;
        if (!end) continue;
        EXPECT_EQ(end->comment, c.comment) << c.what;
        // The record sits 22 fixed bytes plus its comment before the end of the file: with "hello"
        // that is file.size() - 27.
        EXPECT_EQ(end->position, file.size() - 22 - c.comment.size()) << c.what;
        EXPECT_EQ(end->entries, 3u) << c.what;
    }
    // A view that merely starts with the signature, without forming a valid record for a 100-byte
    // file, is refused.
    EXPECT_FALSE(ZipEndRecord::find("PK\x05\x06 not a record at all", 100));
}

TEST(ZipDirectoryPlace, RefusesWhatCannotBeRight) {
    // The good record ends its directory exactly at the end record, since 800 + 200 = 1000, with
    // both entries on this disk.
    ZipEndRecord good;
    good.position = 1000;
    good.entries = good.entriesOnDisk = 2;
    good.directorySize = 200;
    good.directoryOffset = 800;
    QString error;
    auto place = ZipDirectoryPlace::of(good, &error);
    ASSERT_TRUE(place) << error.toStdString();
    EXPECT_EQ(place->start, 800);
    // A shift of 0 means the stated offset needs no correction.
    EXPECT_EQ(place->shift, 0);

    struct Case {
        const char* what;
        std::function<void(ZipEndRecord&)> change;
    };
    // Each case breaks one rule. Offset 900 plus size 200 reaches 1100, past the record at 1000.
    // Five central records need at least 5 × 46 = 230 bytes in the standard layout, more than the
    // 200 given. The last case keeps the directory inside a 5 GiB file, yet a directory just under
    // 4 GiB long must still be refused.
    const Case cases[] = {
        {"another disk", [](ZipEndRecord& e) { e.disk = 1; }},
        {"entries on other disks", [](ZipEndRecord& e) { e.entriesOnDisk = 1; }},
        {"offset + size past the end record", [](ZipEndRecord& e) { e.directoryOffset = 900; }},
        {"size past the file", [](ZipEndRecord& e) { e.directorySize = 5000; }},
        {"more entries than records fit", [](ZipEndRecord& e) { e.entries = e.entriesOnDisk = 5; }},
        {"a 4 GiB directory",
         [](ZipEndRecord& e) {
             e.position = qint64(5) << 30;
             e.directorySize = 0xFFFFFFF0;
             e.directoryOffset = 0;
         }},
    };
    for (const Case& c : cases) {
        // Every case starts from a copy of the good record, so only the changed field differs.
        ZipEndRecord end = good;
        c.change(end);
        EXPECT_FALSE(ZipDirectoryPlace::of(end, &error)) << c.what;
    }

    // A stub put in front without adjusting the offsets: they are all that much too small.
    ZipEndRecord shifted = good;
    // Offset 700 plus size 200 ends at 900, 100 bytes short of the end record at 1000, and the
    // place takes those 100 bytes as its shift.
    shifted.directoryOffset = 700;
    place = ZipDirectoryPlace::of(shifted, &error);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->shift, 100);
}

TEST(ZipDirectory, ListsEntriesWithLengthsInFileOrder) {
    // The directory is written once in file order and once reversed, so entries are matched to
    // their local headers by position rather than by index.
    for (bool reversed : {false, true}) {
        ZipWriter zip = threeFiles();
        zip.reverseDirectory = reversed;
        const QByteArray file = zip.build();
        QString error;
        const auto directory = readAll(file, &error);
        ASSERT_TRUE(directory) << error.toStdString();
        ASSERT_EQ(directory->entries.size(), 3);
        const QList<qint64> offsets = zip.localOffsets();
        for (const ZipCentralEntry& central : directory->entries) {
            const ArchiveEntry& e = central.entry;
            const qsizetype i = offsets.indexOf(e.position);
            ASSERT_GE(i, 0) << e.path.toStdString();
            EXPECT_EQ(e.path, QString::fromUtf8(zip.entries[i].name));
            // Entries are stored with no extra field, so an entry's length is the 30-byte local
            // header plus its name and data: "a.txt" holding "alpha" gives 30 + 5 + 5 = 40.
            EXPECT_EQ(e.length, 30 + zip.entries[i].name.size() + zip.entries[i].data.size());
            EXPECT_EQ(e.folder, e.path.endsWith('/'));
            EXPECT_TRUE(e.unixMode);
            // 0100644 is octal for a regular file readable by all and writable by its owner, taken
            // from the Unix attributes.
            EXPECT_EQ(e.attributes, 0100644u);
            EXPECT_EQ(e.modified.day(), QDate(2025, 1, 1));
            EXPECT_EQ(e.modified.clock(), QTime(12, 0));
        }
    }
}

TEST(ZipDirectory, RefusesDamagedRecords) {
    const QByteArray good = threeFiles().build();
    QString error;
    ASSERT_TRUE(readAll(good, &error));
    // Offset of the first central record; every case changes bytes at fixed field positions
    // relative to it.
    const qint64 directory = good.indexOf("PK\x01\x02");

    struct Case {
        const char* what;
        std::function<void(QByteArray&)> change;
    };
    // In the central record, byte 28 is the low byte of the name length, bytes 42 to 45 hold the
    // local header offset, and bytes 20 to 23 the packed size, so each case pushes one field past
    // what the directory or the next entry allows.
    const Case cases[] = {
        {"a record without its signature", [&](QByteArray& f) { f[directory + 2] = 'X'; }},
        {"a name reaching past the directory", [&](QByteArray& f) { f[directory + 28] = '\xF0'; }},
        {"a local header past the directory", [&](QByteArray& f) { f[directory + 45] = '\x70'; }},
        {"a packed size past the next entry", [&](QByteArray& f) { f[directory + 21] = '\x10'; }},
        {"two entries at one offset",
         [&](QByteArray& f) {
             // The second central record is given the first record's local header offset, so two
             // entries claim one start.
             const qint64 second = f.indexOf("PK\x01\x02", directory + 4);
             for (int i = 0; i < 4; ++i)
                 f[second + 42 + i] = f[directory + 42 + i];
         }},
        {"more entries than records",
         [&](QByteArray& f) {
             const qint64 end = f.lastIndexOf("PK\x05\x06");
             // Bytes 8 and 10 of the end record are the low bytes of the entry counts for this
             // disk and in total; both now say 4 while only 3 records exist.
             f[end + 8] = f[end + 10] = 3 + 1;
         }},
        {"an entry on another disk", [&](QByteArray& f) { f[directory + 34] = 1; }},
        {"a ZIP64 marker without its field",
         [&](QByteArray& f) {
             // Setting bytes 24 to 27, the unpacked size, to all ones claims a ZIP64 field that
             // the record does not carry.
             for (int i = 0; i < 4; ++i)
                 f[directory + 24 + i] = '\xFF';
         }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the damage to one field.
        QByteArray file = good;
        c.change(file);
        EXPECT_FALSE(readAll(file, &error)) << c.what;
    }
}

TEST(ZipDirectory, DecodesNamesByTheirMarks) {
    ZipWriter zip;
    // Without the UTF-8 flag, the name's first byte is read in code page 437, which yields the ü
    // the test expects.
    zip.entries.append(
        ZipWriter::Entry{"\x81"
                         "ber.txt",
                         "1"});  // code page 437
    // Flag 0x0800 marks the name as UTF-8, so its two leading bytes decode to the same ü.
    zip.entries.append(
        ZipWriter::Entry{"\xC3\xBC"
                         "ber.txt",
                         "2", 0x0800});
    // A Unicode path field whose CRC matches the stored name wins over the code page.
    const QByteArray stored = "?ber.txt";
    // The field starts with its id, then a two-byte little-endian size. The body holds a version
    // byte, the CRC-32 of the stored name (low byte first) and the UTF-8 name, so 1 + 4 + 11 = 16
    // bytes.
    QByteArray field("\x75\x70", 2);
    const QByteArray utf8 =
        "\xC3\xBC"
        "ber-u.txt";
    QByteArray body;
    body.append('\x01');
    // The CRC covers the stored bytes "?ber.txt", so the field counts only for a record whose
    // stored name is exactly that.
    const uLong c = ::crc32(0, reinterpret_cast<const Bytef*>(stored.constData()), stored.size());
    for (int i = 0; i < 4; ++i)
        body.append(static_cast<char>(c >> (8 * i)));
    body += utf8;
    field.append(static_cast<char>(body.size()));
    field.append('\0');
    zip.entries.append(ZipWriter::Entry{stored, "3", 0, field + body});
    // A field for another name is not taken.
    QByteArray stale = field + body;
    // Byte 7 is the third CRC byte (4 header bytes, 1 version byte, then the CRC from byte 5), so
    // flipping one bit breaks the match and the stored name is kept.
    stale[7] = static_cast<char>(stale[7] ^ 1);
    zip.entries.append(ZipWriter::Entry{stored, "4", 0, stale});

    QString error;
    const auto directory = readAll(zip.build(), &error);
    ASSERT_TRUE(directory) << error.toStdString();
    // Entries come back in the order they were added, so each index names one case.
    EXPECT_EQ(directory->entries[0].entry.path, QStringLiteral("über.txt"));
    EXPECT_EQ(directory->entries[1].entry.path, QStringLiteral("über.txt"));
    EXPECT_EQ(directory->entries[2].entry.path, QStringLiteral("über-u.txt"));
    EXPECT_EQ(directory->entries[3].entry.path, QStringLiteral("?ber.txt"));
}

TEST(ZipDirectory, ReadsZip64EndRecordsAndFields) {
    ZipWriter zip = threeFiles();
    zip.zip64 = true;
    zip.comment = "with ZIP64";
    const QByteArray file = zip.build();
    QString error;
    const auto directory = readAll(file, &error);
    ASSERT_TRUE(directory) << error.toStdString();
    ASSERT_EQ(directory->entries.size(), 3);
    // The third entry's offset, read through the ZIP64 path, matches where the writer put its
    // local header.
    EXPECT_EQ(directory->entries[2].entry.position, zip.localOffsets()[2]);

    // The locator must point at a ZIP64 end record.
    const auto end = ZipEndRecord::find(QByteArrayView(file).last(32), file.size());
    ASSERT_TRUE(end && end->needsZip64());
    ZipEndRecord moved = *end;
    // The first 56 bytes of the file hold local headers, not a ZIP64 end record, so the read must
    // fail.
    EXPECT_FALSE(moved.readZip64Record(QByteArrayView(file).sliced(0, 56), 0, &error));
}

}  // namespace
}  // namespace vantrel
