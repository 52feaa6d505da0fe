/*
 * Tests gunzipFile(source, target, bound, error): unpacking in place, several gzip members in
 * sequence, keeping the file's permissions, a bound on the unpacked size, long work-file names and
 * a missing source. Every failing case must return false, fill the error, leave the packed file
 * byte for byte as it was and leave no other file in the folder. -1 is passed as the bound
 * wherever the bound is not under test.
 */
#include "engine/gzip_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/safe_file_name.h"
#include "gzip_bytes.h"
#include "support/temp_home.h"

namespace vantrel {
namespace {

class GunzipFile : public ::testing::Test {
protected:
    QString path(const QString& name) const { return home.path() + "/" + name; }
    // The folder's entries, to show that no temporary file is left behind.
    QStringList entries() const {
        // Lists only files, sorted by name, so one expected list covers both the result and any
        // leftovers.
        return QDir(home.path()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }

    test::TempHome home;
};

TEST_F(GunzipFile, UnpacksInPlaceAcrossBufferAndMemberBoundaries) {
    // 700 KiB of varied bytes make the first member span many reads, while the short second member
    // follows straight after it.
    QByteArray first(700 * 1024, '\0');
    for (qsizetype i = 0; i < first.size(); ++i)
        first[i] = static_cast<char>((i * 7919) >> 5);
    const QByteArray second = "second member";
    // gzip(1) accepts members one after the other, and so must we.
    test::writeFile(path("f.bin"), test::gzipBytes(first) + test::gzipBytes(second));
    // Odd permissions are set before unpacking so the check afterwards shows the in-place result
    // kept them.
    QFile::setPermissions(path("f.bin"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);

    QString error;
    ASSERT_TRUE(gunzipFile(path("f.bin"), path("f.bin"), -1, &error)) << qPrintable(error);
    EXPECT_EQ(test::readFile(path("f.bin")), first + second);
    // Only the owner, group and other bits are compared.
    EXPECT_EQ(QFile::permissions(path("f.bin")) & 0x7077,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    EXPECT_EQ(entries(), QStringList{"f.bin"});
}

TEST_F(GunzipFile, BrokenStreamsLeaveThePackedFileAsItWas) {
    const QByteArray packed = test::gzipBytes(QByteArray(100000, 'x') + "end");
    QByteArray flipped = packed;
    // Flipping bits in one byte of the compressed data must be caught as a broken stream rather
    // than yield wrong output.
    flipped[20] = static_cast<char>(flipped[20] ^ 0x55);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"not gzip at all", "plain text, not compressed"},
        {"empty", ""},
        {"cut short", packed.left(packed.size() / 2)},
        {"missing the CRC trailer", packed.left(packed.size() - 4)},
        {"damaged deflate data", flipped},
        {"garbage after the member", packed + "garbage"},
    };
    for (const auto& c : cases) {
        test::writeFile(path("w.bin"), c.bytes);
        QString error;
        EXPECT_FALSE(gunzipFile(path("w.bin"), path("w.bin"), -1, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        // A failed run must leave the packed file unchanged and create nothing next to it.
        EXPECT_EQ(test::readFile(path("w.bin")), c.bytes) << c.what;
        EXPECT_EQ(entries(), QStringList{"w.bin"}) << c.what;
    }
}

TEST_F(GunzipFile, StopsAtTheBoundInsteadOfFillingTheDisk) {
    // 16 MiB of zeros pack into a few kilobytes.
    constexpr qsizetype kUnpacked = 16 * 1024 * 1024;
    const QByteArray bomb = test::gzipBytes(QByteArray(kUnpacked, '\0'));
    // Checks that the packed input is really tiny, so the bound is reached while unpacking rather
    // than by the input's own size.
    ASSERT_LT(bomb.size(), kUnpacked / 500);
    test::writeFile(path("bomb.gz"), bomb);

    QString error;
    // A bound of 1 MiB against 16 MiB fails with an error mentioning "larger" and creates no
    // output; a bound equal to the unpacked size is then enough to succeed.
    EXPECT_FALSE(gunzipFile(path("bomb.gz"), path("out"), 1024 * 1024, &error));
    EXPECT_TRUE(error.contains("larger")) << qPrintable(error);
    EXPECT_EQ(entries(), QStringList{"bomb.gz"});
    ASSERT_TRUE(gunzipFile(path("bomb.gz"), path("out"), kUnpacked, &error)) << qPrintable(error);
    EXPECT_EQ(QFileInfo(path("out")).size(), kUnpacked);
}

TEST_F(GunzipFile, TheLongestWorkFileNameStillUnpacks) {
    // The name is kMaxFileNameBytes characters plus a suffix, and unpacking it in place must still
    // succeed.
    const QString name = QString(kMaxFileNameBytes, 'n') + ".Vantrel";
    test::writeFile(path(name), test::gzipBytes("data"));
    QString error;
    ASSERT_TRUE(gunzipFile(path(name), path(name), -1, &error)) << qPrintable(error);
    EXPECT_EQ(test::readFile(path(name)), "data");
}

TEST_F(GunzipFile, MissingSourceIsAnError) {
    QString error;
    // A missing source fails with an error and creates no target file.
    EXPECT_FALSE(gunzipFile(path("none"), path("out"), -1, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(entries().isEmpty());
}

}  // namespace
}  // namespace vantrel
