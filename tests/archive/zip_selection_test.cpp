/*
 * Checks that chosen ZIP entries can be cut out into a new file. ArchiveSelection::forZip picks
 * byte ranges from the source and builds a new directory tail. assemble joins the kept prefix, the
 * ranges and that tail, and the result is read back through the same chain the listing uses. Each
 * rebuilt record must point at its moved local header, and ZipRebuild must switch to ZIP64 forms
 * once offsets pass 4 GiB.
 */
#include <gtest/gtest.h>

#include "archive/archive_selection.h"
#include "archive/le_bytes.h"
#include "archive/zip_end_record.h"
#include "archive/zip_rebuild.h"
#include "support/archive_writers.h"

namespace vantrel {
namespace {

using test::ZipWriter;

// Same read path as the listing: end record, optional ZIP64 record, checked place, then the
// directory parse; a failure at any step gives nullopt.
std::optional<ZipDirectory> readAll(const QByteArray& file, QString* error) {
    const auto end = ZipEndRecord::find(
        QByteArrayView(file).last(std::min<qsizetype>(file.size(), ZipEndRecord::kMaxSearch)),
        file.size());
    if (!end) return std::nullopt;
    ZipEndRecord record = *end;
    if (record.needsZip64()) {
        const auto at =
            ZipEndRecord::readLocator(QByteArrayView(file).sliced(record.locatorPosition()));
        if (!at || !record.readZip64Record(QByteArrayView(file).sliced(*at), *at, error))
            return std::nullopt;
    }
    const auto place = ZipDirectoryPlace::of(record, error);
    if (!place) return std::nullopt;
    return ZipDirectory::parse(QByteArrayView(file).sliced(place->start, place->size), *place,
                               error);
}

// The new file as the job would assemble it: the kept bytes before the archive, the ranges
// one after another, then the rebuilt directory.
QByteArray assemble(const QByteArray& source, const ArchiveSelection& selection,
                    qint64 archiveStart) {
    // The first archiveStart bytes are copied unchanged, so every offset in the rebuilt tail must
    // count them.
    QByteArray out = source.first(archiveStart);
    for (const ByteRange& r : selection.ranges)
        out += source.mid(r.position, r.length);
    return out + selection.tail;
}

TEST(ZipSelection, EachRecordPointsWhereItsEntryLands) {
    ZipWriter zip;
    // Sizes of 100, 137, 174 and so on all differ, so a record pointing at the wrong entry shows
    // up in its name or data.
    for (int i = 0; i < 6; ++i)
        zip.add("file" + QByteArray::number(i), QByteArray(100 + 37 * i, char('a' + i)));
    zip.reverseDirectory = true;  // the list shows them in another order than the file
    zip.comment = "kept comment";
    const QByteArray source = zip.build();
    QString error;
    const auto directory = readAll(source, &error);
    ASSERT_TRUE(directory) << error.toStdString();

    // Picked in list order: entries 0, 2 and 5 of the list (file5, file3, file0).
    for (qint64 archiveStart : {qint64(0), qint64(9)}) {
        const auto selection =
            ArchiveSelection::forZip(*directory, {0, 2, 5}, zip.comment, archiveStart, &error);
        ASSERT_TRUE(selection) << error.toStdString();
        ASSERT_EQ(selection->ranges.size(), 3);
        EXPECT_LT(selection->ranges[0].position, selection->ranges[1].position);

        const QByteArray result = assemble(source, *selection, archiveStart);
        // fileLength(archiveStart) must agree with the byte count that assemble produces.
        EXPECT_EQ(result.size(), selection->fileLength(archiveStart));
        const auto rebuilt = readAll(result, &error);
        ASSERT_TRUE(rebuilt) << error.toStdString();
        ASSERT_EQ(rebuilt->entries.size(), 3);
        for (const ZipCentralEntry& central : rebuilt->entries) {
            const qint64 at = central.entry.position;
            ASSERT_EQ(result.mid(at, 4), QByteArray("PK\x03\x04", 4));
            const QByteArray name = central.entry.path.toUtf8();
            EXPECT_EQ(result.mid(at + 30, name.size()), name);
            // The last character of each name is its index in zip.entries, because the files were
            // added as file0 to file5.
            const int i = name.back() - '0';
            EXPECT_EQ(result.mid(at + 30 + name.size(), central.entry.packed), zip.entries[i].data);
        }
        // 64 bytes are enough for the 22-byte end record with its 12-byte comment.
        const auto end = ZipEndRecord::find(result.right(64), result.size());
        ASSERT_TRUE(end);
        EXPECT_EQ(end->comment, zip.comment);
    }
}

TEST(ZipSelection, OffsetsPast4GiBTakeZip64Form) {
    ZipWriter zip;
    zip.add("big.bin", "x");
    const QByteArray source = zip.build();
    QString error;
    const auto directory = readAll(source, &error);
    ASSERT_TRUE(directory);
    // 5 GiB does not fit in a 32-bit offset field.
    const qint64 far = qint64(5) << 30;
    const auto record = ZipRebuild::movedRecord(directory->entries[0], far);
    ASSERT_TRUE(record);
    // Byte 42, the offset field, holds all ones and byte 6, the version needed, holds 45: the
    // forms used when the value moves to the ZIP64 field.
    EXPECT_EQ(le::u32(*record, 42), 0xFFFFFFFFu);
    EXPECT_EQ(le::u16(*record, 6), 45);
    // Read back: the directory finds the offset in the ZIP64 field.
    ZipDirectoryPlace place;
    place.entries = 1;
    place.size = record->size();
    // The directory is placed right after the entry at 5 GiB, so parse accepts that offset as
    // lying before the directory.
    place.start = far + directory->entries[0].entry.length;
    const auto reread = ZipDirectory::parse(*record, place, &error);
    ASSERT_TRUE(reread) << error.toStdString();
    EXPECT_EQ(reread->entries[0].entry.position, far);

    // A directory at 5 GiB gets the ZIP64 end records.
    const auto tail = ZipRebuild::build({{&directory->entries[0], far}}, place.start, {}, &error);
    ASSERT_TRUE(tail);
    EXPECT_TRUE(tail->contains(QByteArray("PK\x06\x06", 4)));
    const auto end = ZipEndRecord::find(*tail, tail->size());
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->needsZip64());
}

}  // namespace
}  // namespace vantrel
