#include "platform/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "support/temp_home.h"

namespace vantrel {
namespace {

// A download folder is one that others may write into: whatever they plant at a file's name
// (a link to a file of the user's, a dangling link, a FIFO, a folder) is never written through.
TEST(RegularFile, NeverOpensThroughWhatWasPlantedAtTheName) {
    test::TempHome home;
    const QString dir = home.path() + "/";
    test::writeFile(dir + "victim", "precious");
    ASSERT_TRUE(QFile::link(dir + "victim", dir + "link"));
    ASSERT_TRUE(QFile::link(dir + "elsewhere", dir + "dangling"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "fifo").constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkdir(dir + "folder"));
    const struct {
        const char* name;
        int error;
    } planted[] = {{"link", ELOOP}, {"dangling", ELOOP}, {"fifo", EINVAL}, {"folder", EISDIR}};
    for (const auto& p : planted) {
        for (const Creation creation : {Creation::kExisting, Creation::kCreateWhenMissing}) {
            const RegularFile file = openRegularFile(dir + p.name, O_RDWR, creation);
            EXPECT_FALSE(file.ok()) << p.name;
            EXPECT_EQ(file.error, p.error) << p.name;
            EXPECT_FALSE(file.reason.isEmpty()) << p.name;
        }
    }
    EXPECT_EQ(test::readFile(dir + "victim"), "precious");
    EXPECT_FALSE(QFileInfo::exists(dir + "elsewhere"));
}

TEST(RegularFile, CreatesOnlyExclusivelyAndOpensWhatItFinds) {
    test::TempHome home;
    const QString path = home.path() + "/f";
    EXPECT_EQ(openRegularFile(path, O_RDWR, Creation::kExisting).error, ENOENT);

    const RegularFile made = openRegularFile(path, O_RDWR, Creation::kCreateWhenMissing);
    ASSERT_TRUE(made.ok());
    EXPECT_TRUE(made.created);
    ::close(made.fd);
    const RegularFile again = openRegularFile(path, O_RDWR, Creation::kCreateWhenMissing);
    ASSERT_TRUE(again.ok());
    EXPECT_FALSE(again.created);
    ::close(again.fd);
    EXPECT_EQ(openRegularFile(path, O_RDWR, Creation::kCreateNew).error, EEXIST);
}

}  // namespace
}  // namespace vantrel
