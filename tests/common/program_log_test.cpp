/*
 * Tests when the program log is written and where. configure sets the folder and forcing, while
 * PublishSettings can switch writing on. TearDown resets the configuration so that no test
 * inherits another's.
 */
#include "common/program_log.h"

#include <gtest/gtest.h>

#include <QFile>

#include "common/settings_record.h"
#include "support/scoped_settings.h"
#include "support/temp_home.h"

namespace vantrel {
namespace {

class ProgramLogTest : public ::testing::Test {
protected:
    void TearDown() override { ProgramLog::configure({}); }
    test::TempHome home;
    test::ScopedSettings restoreSettings;
};

TEST_F(ProgramLogTest, WritesNothingUnlessAskedTo) {
    ProgramLog::configure({.folder = home.path()});
    WriteProgramLog("AddUrl");
    EXPECT_FALSE(QFile::exists(home.path() + "/vt.log"));

    TDataRec settings;
    settings.WriteLogToDisk = true;
    PublishSettings(settings);
    WriteProgramLog("AddUrl");
    WriteProgramLog("/AddUrl");
    const QList<QByteArray> lines = test::readFile(home.path() + "/vt.log").split('\n');
    // Both lines end in a newline, so splitting leaves an empty third piece.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(": AddUrl"));
    EXPECT_TRUE(lines[1].endsWith(": /AddUrl"));
}

TEST_F(ProgramLogTest, ForcedLogStartsAFreshFileAndKeepsTheOldOne) {
    test::writeFile(home.path() + "/vt.log", "old\n");
    ProgramLog::configure({.forced = true, .folder = home.path()});
    WriteProgramLog("new");
    EXPECT_EQ(test::readFile(home.path() + "/vt.bak"), "old\n");
    EXPECT_TRUE(test::readFile(home.path() + "/vt.log").endsWith(": new\n"));
    // The mask 0x0077 covers the group and other permission bits, so only the owner can open the
    // fresh log.
    EXPECT_EQ(QFile::permissions(home.path() + "/vt.log") & 0x0077, 0);
}

TEST_F(ProgramLogTest, GoesToThePrivateRuntimeFolderByDefault) {
    // With no folder given, the path falls back to the runtime folder that TempHome prepares.
    ProgramLog::configure({.forced = true});
    EXPECT_EQ(ProgramLog::path(), home.runtimeDir() + "/vantrel/vt.log");
}

}  // namespace
}  // namespace vantrel
