#include "platform/system_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "support/temp_home.h"

namespace vantrel {
namespace {

using Status = BoundedFile::Status;

TEST(ReadFileBounded, TellsMissingTooLargeAndFailedApart) {
    test::TempHome home;
    const QString path = home.path() + "/f";
    BoundedFile file = readFileBounded(path, 4);
    EXPECT_EQ(file.status, Status::kMissing);
    EXPECT_FALSE(file.error.isEmpty());

    test::writeFile(path, "1234");
    ASSERT_TRUE(
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    file = readFileBounded(path, 4);
    EXPECT_EQ(file.status, Status::kRead);
    EXPECT_EQ(file.contents, "1234");
    EXPECT_EQ(file.mode, 0604);

    test::writeFile(path, "12345");
    EXPECT_EQ(readFileBounded(path, 4).status, Status::kTooLarge);

    // The memory taken follows the file, not the bound: a bound no machine could allocate
    // reads a small file all the same.
    test::writeFile(path, "1234");
    file = readFileBounded(path, qint64(1) << 42);
    EXPECT_EQ(file.status, Status::kRead);
    EXPECT_EQ(file.contents, "1234");

    // A folder is no file to read, nor a missing one.
    file = readFileBounded(home.path(), 4);
    EXPECT_EQ(file.status, Status::kFailed);
    EXPECT_FALSE(file.error.isEmpty());
}

TEST(SystemIo, ReadAllAtStopsOnlyAtTheEnd) {
    test::TempHome home;
    const QString path = home.path() + "/f";
    test::writeFile(path, "0123456789");
    const UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.valid());
    char data[8] = {};
    EXPECT_EQ(readAllAt(fd.get(), data, 4, 3), 4);
    EXPECT_EQ(QByteArray(data, 4), "3456");
    EXPECT_EQ(readAllAt(fd.get(), data, 8, 7), 3);  // the end of the file
    EXPECT_EQ(QByteArray(data, 3), "789");
    EXPECT_EQ(readSome(fd.get(), data, 2), 2);  // the descriptor's own position stayed at 0
    EXPECT_EQ(QByteArray(data, 2), "01");
    EXPECT_EQ(readAllAt(-1, data, 1, 0), -1);
}

TEST(SystemIo, UniqueFdClosesAndKeepsErrno) {
    int raw = -1;
    {
        const UniqueFd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        raw = fd.get();
        ASSERT_GE(raw, 0);
        errno = ENOSPC;
    }
    EXPECT_EQ(errno, ENOSPC);  // the error of the work before the close still reads right
    EXPECT_EQ(::fcntl(raw, F_GETFD), -1);

    UniqueFd early(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    EXPECT_TRUE(early.close());
    EXPECT_FALSE(early.valid());
}

}  // namespace
}  // namespace vantrel
