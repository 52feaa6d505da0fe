/*
 * Tests the binary history format and the HistoryFile operations built on it. rawEntry lays
 * entries out byte by byte, so a test can feed HistoryFormat::Reader damaged input and check which
 * IDs survive and whether framing is reported lost. encode is checked against the same layout: it
 * must give identical bytes, and it must shorten or refuse whatever the reader would not take. The
 * fixture tests write real files under a temporary home and call rewrite, readAll, findForAddress
 * and append. They also run these under a file size limit, against planted symbolic links, and in
 * a child process killed partway through a rewrite.
 */
#include "organise/history_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cstring>

#include "organise/history_format.h"
#include "support/file_size_limit.h"
#include "support/temp_home.h"

namespace vantrel {
namespace {

using test::readFile;
using test::writeFile;

// An entry laid out by hand at the offsets of the format, with free header fields so that a
// test can break any of them.
struct RawFields {
    // With the defaults, 0 gives 35 + 18 (folder) + 8 (name) + 9 (comment) + 27 (URL) = 97 bytes.
    quint16 size = 0;  // 0: the sum of the parts
    // -1 takes the text's real size; any other value is written as given, so a header can disagree
    // with the texts that follow it.
    qint64 urlLength = -1, commentLength = -1, folderLength = -1, nameLength = -1;
    qint32 id = 7;
    double date = 45000.5;
    double speed = 1000;
    quint8 state = 5;
    qint32 fileSize = 123456;
    QByteArray folder = "/home/u/Downloads/";
    QByteArray name = "file.zip";
    QByteArray comment = "a comment";
    QByteArray url = "http://example.com/file.zip";
};

// The 35-byte header holds the record size at 0, URL length at 2, ID at 4, comment length at 8,
// folder length at 10 and name length at 12. It then holds the date at 14 and speed at 22 (8 bytes
// each), state at 30 (1 byte) and file size at 31 (4 bytes). Integers are little-endian; the
// doubles are copied in host byte order. The texts follow in the order folder, name, comment, URL,
// which differs from the order of their length fields.
QByteArray rawEntry(const RawFields& f) {
    const auto len = [](qint64 given, const QByteArray& text) {
        return static_cast<quint16>(given >= 0 ? given : text.size());
    };
    QByteArray out(35, '\0');
    char* p = out.data();
    const quint16 size = f.size ? f.size
                                : static_cast<quint16>(35 + f.folder.size() + f.name.size() +
                                                       f.comment.size() + f.url.size());
    qToLittleEndian(size, p + 0);
    qToLittleEndian(len(f.urlLength, f.url), p + 2);
    qToLittleEndian(f.id, p + 4);
    qToLittleEndian(len(f.commentLength, f.comment), p + 8);
    qToLittleEndian(len(f.folderLength, f.folder), p + 10);
    qToLittleEndian(len(f.nameLength, f.name), p + 12);
    std::memcpy(p + 14, &f.date, 8);
    std::memcpy(p + 22, &f.speed, 8);
    p[30] = static_cast<char>(f.state);
    qToLittleEndian(f.fileSize, p + 31);
    return out + f.folder + f.name + f.comment + f.url;
}

// Only the first two bytes, the record length, are overwritten, so the entry's content stays
// intact and only its framing is broken.
QByteArray withRecordLength(QByteArray entry, quint16 length) {
    qToLittleEndian(length, entry.data());
    return entry;
}

// Collects IDs until next() returns nothing; framingLost is read only after the walk, when the
// reader knows why it stopped.
QList<int> idsOf(QByteArrayView data, bool* framingLost = nullptr) {
    QList<int> ids;
    HistoryFormat::Reader reader(data);
    while (const auto entry = reader.next())
        ids << entry->ID;
    if (framingLost) *framingLost = reader.framingLost();
    return ids;
}

// A default entry must decode to the values of RawFields and encode back to exactly the same
// bytes, which ties the offsets in rawEntry to those of the format.
TEST(HistoryFormat, ReadsAnEntryAtItsOffsetsAndWritesTheSameBytes) {
    const QByteArray bytes = rawEntry({});
    HistoryFormat::Reader reader(bytes);
    const auto entry = reader.next();
    ASSERT_TRUE(entry);
    const THistoryRecord record = HistoryFormat::decode(*entry);
    EXPECT_EQ(record.ID, 7);
    EXPECT_EQ(record.Date, 45000.5);
    EXPECT_EQ(record.AverageSpeed, 1000);
    EXPECT_EQ(record.State, 5);
    EXPECT_EQ(record.FileSize, 123456);
    EXPECT_EQ(record.Folder, "/home/u/Downloads/");
    EXPECT_EQ(record.FileName, "file.zip");
    EXPECT_EQ(record.Comment, "a comment");
    EXPECT_EQ(record.URL, "http://example.com/file.zip");
    EXPECT_FALSE(reader.next());
    EXPECT_FALSE(reader.framingLost());
    EXPECT_EQ(HistoryFormat::encode(record), bytes);
}

// An entry whose content is bad but whose record length is sound is skipped, and the walk goes on
// to the next good entry. An unusable record length (0, under the 35-byte header, past the end, or
// a cut entry) stops the walk and sets framingLost, so later good entries are not reached.
TEST(HistoryFormat, PassesOverDamagedEntriesAndStopsWhereFramingIsLost) {
    // Both URLs are 300 bytes: 19 + 281 and 12 + 288. The test expects the one with a scheme to be
    // accepted and the one without to be skipped.
    const QByteArray url300 = "http://example.com/" + QByteArray(281, 'a');
    const QByteArray plain300 = "example.com/" + QByteArray(288, 'a');
    const QByteArray good = rawEntry({.id = 1});
    const struct {
        const char* name;
        QByteArray data;
        QList<int> ids;
        bool framingLost;
    } cases[] = {
        {"two good entries", good + rawEntry({.id = 2}), {1, 2}, false},
        {"negative ID", rawEntry({.id = -3}) + good, {1}, false},
        {"state 0 and 7",
         rawEntry({.id = 3, .state = 0}) + rawEntry({.id = 4, .state = 7}) + good,
         {1},
         false},
        {"lengths do not add up", rawEntry({.commentLength = 2, .id = 5}) + good, {1}, false},
        {"300-byte URL with a scheme", rawEntry({.id = 6, .url = url300}) + good, {6, 1}, false},
        {"300-byte URL without", rawEntry({.id = 6, .url = plain300}) + good, {1}, false},
        {"comment over 8192 bytes",
         rawEntry({.id = 8, .comment = QByteArray(8193, 'c')}) + good,
         {1},
         false},
        {"name over 255 bytes",
         rawEntry({.id = 8, .name = QByteArray(256, 'n')}) + good,
         {1},
         false},
        {"record length 0", good + withRecordLength(rawEntry({.id = 9}), 0) + good, {1}, true},
        {"length below the header",
         good + withRecordLength(rawEntry({.id = 9}), 20) + good,
         {1},
         true},
        {"length past the end", good + withRecordLength(rawEntry({.id = 9}), 5000), {1}, true},
        {"cut tail", good + rawEntry({.id = 2}).chopped(3), {1}, true},
        {"cut header", good + QByteArray(10, 'x'), {1}, true},
    };
    for (const auto& c : cases) {
        bool framingLost = false;
        EXPECT_EQ(idsOf(c.data, &framingLost), c.ids) << c.name;
        EXPECT_EQ(framingLost, c.framingLost) << c.name;
    }
    // A length of 0 first: the walk ends instead of turning on the spot.
    EXPECT_EQ(idsOf(withRecordLength(good, 0) + good), QList<int>());
}

// Each non-ASCII byte of the folder and name is taken as the Latin-1 character of the same value,
// so the decoded text equals the UTF-8 spelling compared against.
TEST(HistoryFormat, ReadsTextsOfOlderFilesAsLatin1) {
    const QByteArray bytes = rawEntry({.folder = "C:\\T\xe9l\xe9"
                                                 "chargements\\",
                                       .name = "r\xe9sum\xe9.pdf",
                                       .comment = "",
                                       .url = "http://example.com/r%C3%A9sum%C3%A9.pdf"});
    HistoryFormat::Reader reader(bytes);
    const THistoryRecord record = HistoryFormat::decode(*reader.next());
    EXPECT_EQ(record.FileName, QString::fromUtf8("r\xc3\xa9sum\xc3\xa9.pdf"));
    EXPECT_EQ(record.Folder, QString::fromUtf8("C:\\T\xc3\xa9l\xc3\xa9"
                                               "chargements\\"));
}

TEST(HistoryFormat, WritesOnlyWhatTheReaderTakes) {
    THistoryRecord record;
    record.ID = 1;
    record.State = 5;
    record.URL = "http://example.com/big.iso";
    record.Folder = "/d/";
    record.FileName = "big.iso";

    // 5 GiB does not fit 32 bits: unknown, not 1 GiB.
    record.FileSize = 5LL << 30;
    // 5 << 30 does not fit a signed 32-bit field; cut to 32 bits it would wrap to 1 << 30. The
    // test expects the written size to read back as -1.
    const QByteArray bigEntry = *HistoryFormat::encode(record);  // the reader only views it
    HistoryFormat::Reader big(bigEntry);
    EXPECT_EQ(big.next()->FileSize, -1);

    // A comment over the reader's bound is shortened, at a character boundary.
    record.FileSize = 10;
    // 8191 one-byte characters plus two 2-byte ones make 8195 bytes. A cut at 8192 would split the
    // first two-byte character, so only the 8191 leading bytes are expected to remain.
    record.Comment = QString(8191, 'x') + QString::fromUtf8("\xc3\xa9\xc3\xa9");
    const QByteArray shortened = *HistoryFormat::encode(record);
    HistoryFormat::Reader reader(shortened);
    const auto entry = reader.next();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->comment.size(), 8191);

    // What the reader would pass over is not written at all.
    THistoryRecord tooLong = record;
    tooLong.Comment.clear();
    // 19 + 70000 bytes cannot be stated in a 16-bit length field, whose maximum is 65535.
    tooLong.URL = "http://example.com/" + QString(70000, 'a');
    EXPECT_FALSE(HistoryFormat::encode(tooLong));
    // 12 + 300 = 312 bytes without a scheme, which is the kind of URL the reader skips in the
    // 300-byte case above.
    tooLong.URL = "example.com/" + QString(300, 'a');
    EXPECT_FALSE(HistoryFormat::encode(tooLong));
    tooLong.URL = record.URL;
    // 256 bytes, one over the name bound the reader accepts.
    tooLong.FileName = QString(256, 'n');
    EXPECT_FALSE(HistoryFormat::encode(tooLong));
}

// Each test gets its own temporary home, so history.dat starts absent and nothing carries over
// between tests.
class HistoryFileTest : public ::testing::Test {
protected:
    QString path() const { return home_.dataHome() + "/history.dat"; }

    static THistoryRecord record(int id, double date = 45000, const QString& name = "f.zip") {
        THistoryRecord r;
        r.ID = id;
        r.Date = date;
        r.URL = QString("http://example.com/%1/%2").arg(id).arg(name);
        r.Folder = "/d/";
        r.FileName = name;
        return r;
    }
    // The records built here stay within the format's bounds, so encode is expected to return a
    // value.
    static QByteArray bytes(const THistoryRecord& r) { return *HistoryFormat::encode(r); }

    test::TempHome home_;
};

// The update for ID 2 is merged into the stored entry: texts and fields it sets replace the old
// ones, while its empty URL and zero date keep what was stored.
TEST_F(HistoryFileTest, RewriteUpdatesDeletesAndKeepsTheOldFileAsBackup) {
    const QByteArray old = bytes(record(1)) + bytes(record(2)) + bytes(record(3));
    writeFile(path(), old);
    HistoryFile::Changes changes;
    THistoryRecord update;
    update.ID = 2;
    update.State = 6;
    update.FileSize = 99;
    update.AverageSpeed = 5;
    update.FileName = "renamed.zip";
    changes.updates.insert(2, update);
    changes.deletes << 3;
    QString error;
    ASSERT_TRUE(HistoryFile::rewrite(path(), changes, &error)) << error.toStdString();

    const HistoryFile::ReadResult read = HistoryFile::readAll(path());
    ASSERT_EQ(read.records.size(), 2u);
    EXPECT_EQ(read.records[0].FileName, "f.zip");
    const THistoryRecord& changed = read.records[1];
    EXPECT_EQ(changed.FileName, "renamed.zip");
    EXPECT_EQ(changed.URL, record(2).URL);  // empty texts leave the old ones
    EXPECT_EQ(changed.Date, 45000);         // and so does a date of 0
    EXPECT_EQ(changed.State, 6);
    EXPECT_EQ(changed.FileSize, 99);
    // The backup must hold the exact bytes of the file before the rewrite, including the entry
    // that was deleted.
    EXPECT_EQ(readFile(HistoryFile::backupPath(path())), old);
    EXPECT_FALSE(QFile::exists(HistoryFile::temporaryPath(path())));
}

// keepFrom = 200 keeps dates of 200 and above: 100 goes, 200 and 200.5 stay. The record dated 300
// goes anyway because its file name is empty.
TEST_F(HistoryFileTest, CutDropsOlderEntriesAndThoseWithoutAName) {
    writeFile(path(), bytes(record(1, 100)) + bytes(record(2, 200)) + bytes(record(3, 300, "")) +
                          bytes(record(4, 200.5)));
    HistoryFile::Changes changes;
    changes.keepFrom = 200;
    ASSERT_TRUE(HistoryFile::rewrite(path(), changes, nullptr));
    QList<int> ids;
    for (const THistoryRecord& r : HistoryFile::readAll(path()).records)
        ids << r.ID;
    EXPECT_EQ(ids, (QList<int>{2, 4}));
}

TEST_F(HistoryFileTest, FindsEntriesByAddressPrefixWithoutRegardToCase) {
    writeFile(path(), bytes(record(1)) + bytes(record(2)) + bytes(record(11)));
    const auto found = HistoryFile::findForAddress(path(), "HTTP://Example.com/1");
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].ID, 1);
    EXPECT_EQ(found[1].ID, 11);
    EXPECT_TRUE(HistoryFile::findForAddress(path(), "http://other/").isEmpty());
}

// The limit leaves 20 bytes beyond the first entry, less than even the 35-byte header of the next.
// The append must fail with a message and leave the file byte for byte as it was, with no partial
// entry appended.
TEST_F(HistoryFileTest, AFailedAppendLeavesNoHalfEntry) {
    const QByteArray first = bytes(record(1));
    writeFile(path(), first);
    QString error;
    bool appended = true;
    {
        test::ScopedFileSizeLimit full(first.size() + 20);
        appended = HistoryFile::append(path(), bytes(record(2)), &error);
    }
    EXPECT_FALSE(appended);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(path()), first);
    // Once the limit's scope has ended, an append succeeds and the file reads back as exactly two
    // whole entries.
    ASSERT_TRUE(HistoryFile::append(path(), bytes(record(3)), &error));
    EXPECT_EQ(HistoryFile::readAll(path()).records.size(), 2u);
}

// history.dat and its temporary history.$$$ sit in the data folder: a link planted at either
// name is refused, never written through.
TEST_F(HistoryFileTest, NoWriteGoesThroughAPlantedLink) {
    // The victim lies outside the data folder; its content must be unchanged at the end.
    const QString victim = home_.path() + "/victim";
    writeFile(victim, "precious\n");
    QDir().mkpath(home_.dataHome());
    QString error;
    ASSERT_TRUE(QFile::link(victim, path()));
    EXPECT_FALSE(HistoryFile::append(path(), bytes(record(1)), &error));
    EXPECT_TRUE(error.contains("symbolic link")) << error.toStdString();
    ASSERT_TRUE(QFile::remove(path()));

    // A real history.dat this time, with the link planted at the temporary name instead; the
    // rewrite must fail and leave both files untouched.
    writeFile(path(), bytes(record(1)));
    ASSERT_TRUE(QFile::link(victim, home_.dataHome() + "/history.$$$"));
    HistoryFile::Changes changes;
    changes.deletes << 1;
    EXPECT_FALSE(HistoryFile::rewrite(path(), changes, &error));
    EXPECT_EQ(readFile(victim), "precious\n");
    EXPECT_EQ(readFile(path()), bytes(record(1)));
}

// A process killed at any point of a rewrite leaves history.dat whole: the old file or the
// new one, never a missing or half file.
TEST_F(HistoryFileTest, AKilledRewriteLeavesTheOldOrTheNewFile) {
    // 20000 entries give the rewrite enough work that the timed kills below fall at different
    // points of it.
    QByteArray old;
    for (int id = 1; id <= 20000; ++id)
        old += bytes(record(id));
    HistoryFile::Changes changes;
    changes.deletes << 1;
    // Deleting ID 1 removes the leading entry, so the new file is the old bytes after the first
    // record.
    QByteArray expectedNew = old.sliced(bytes(record(1)).size());

    // The child calls _exit so that it skips the atexit handlers and static destructors it
    // inherited from the test process.
    const auto runChild = [&](const std::function<void()>& work) {
        const pid_t child = ::fork();
        if (child == 0) {
            work();
            ::_exit(0);
        }
        return child;
    };
    // At each step the rewrite names.
    for (const auto step :
         {HistoryFile::RewriteStep::kBackupWritten, HistoryFile::RewriteStep::kReplaced}) {
        writeFile(path(), old);
        const pid_t child = runChild([&] {
            // The hook is called at each named step, and raising SIGKILL there stops the child
            // exactly at that step. A kill at kBackupWritten must leave the old file; a kill at
            // kReplaced must leave the new one.
            HistoryFile::rewrite(path(), changes, nullptr, [step](HistoryFile::RewriteStep at) {
                if (at == step) ::raise(SIGKILL);
            });
        });
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that exited normally would fail here, so this proves the step was actually
        // reached.
        ASSERT_TRUE(WIFSIGNALED(status));
        const QByteArray now = readFile(path());
        EXPECT_EQ(now, step == HistoryFile::RewriteStep::kReplaced ? expectedNew : old);
    }
    // And at moments in between.
    for (int round = 0; round < 40; ++round) {
        // The delay grows by 0.5 ms per round, from 0 to 19.5 ms, so the kill lands at a different
        // moment of each rewrite.
        writeFile(path(), old);
        const pid_t child = runChild([&] { HistoryFile::rewrite(path(), changes, nullptr); });
        ::usleep(static_cast<useconds_t>(round * 500));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const QByteArray now = readFile(path());
        // A kill can land before the rewrite changes anything or after it has finished, so both
        // whole files are accepted; any other content fails.
        EXPECT_TRUE(now == old || now == expectedNew) << "round " << round << ": " << now.size();
    }
}

}  // namespace
}  // namespace vantrel
