#include "platform/user_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "platform/atomic_file.h"
#include "support/temp_home.h"

namespace vantrel {
namespace {

TEST(UserFolders, FollowTheXdgVariables) {
    test::TempHome home;
    EXPECT_EQ(UserFolders::settingsFile(), home.configHome() + "/Corvano/Vantrel.conf");
    EXPECT_EQ(UserFolders::defaultDataFolder(), home.dataHome() + "/Corvano/Vantrel/");
    EXPECT_EQ(UserFolders::machineSettingsFiles(),
              QStringList{home.path() + "/etc-xdg/Corvano/Vantrel.conf"});

    qputenv("XDG_CONFIG_HOME", "relative/paths/are/ignored");
    EXPECT_EQ(UserFolders::settingsFile(), home.path() + "/.config/Corvano/Vantrel.conf");
}

TEST(UserFolders, RuntimeFolderIsPrivateAndFallsBackToTheCache) {
    test::TempHome home;
    EXPECT_EQ(UserFolders::privateRuntimeFolder(), home.runtimeDir() + "/vantrel/");
    EXPECT_EQ(test::modeOf(home.runtimeDir() + "/vantrel"), 0700);

    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(UserFolders::privateRuntimeFolder(), home.path() + "/cache/vantrel/");
    EXPECT_EQ(test::modeOf(home.path() + "/cache/vantrel"), 0700);
}

TEST(UserFolders, AnExistingOpenFolderIsNarrowedToTheOwner) {
    test::TempHome home;
    const QString folder = home.runtimeDir() + "/vantrel";
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    EXPECT_EQ(UserFolders::privateRuntimeFolder(), folder + "/");
    EXPECT_EQ(test::modeOf(folder), 0700);
}

TEST(UserFolders, AFileInTheWayIsAnError) {
    test::TempHome home;
    test::writeFile(home.runtimeDir() + "/vantrel", "x");
    QString error;
    EXPECT_EQ(UserFolders::privateRuntimeFolder(&error), QString());
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace vantrel
