// The desktop program as a user starts it, twice: the first start stays and shows its
// window (on the offscreen platform), the second hands its address over and leaves.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "integration/desktop_program_test.h"

namespace vantrel {
namespace {

// Added without dialogs: silently, without the information window, not started.
class VantrelAppTest : public test::DesktopProgramTest<> {
protected:
    VantrelAppTest()
        : DesktopProgramTest("AutoAddMode=0\nUseGetInfoWindow=FALSE\nStartAdded=FALSE\n") {}
};

TEST_F(VantrelAppTest, ASecondStartHandsItsAddressToTheRunningInstance) {
    startFirstInstance();
    startProcess(second, {"http://127.0.0.1:9/dir/file.zip", "a comment"});
    EXPECT_TRUE(logShows("Download added: #1 file.zip")) << log().toStdString();
    // The second start shows what it handed over until the user closes that; this test is
    // the user.
    second.kill();
    second.waitForFinished(3000);

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    const QByteArray settings = test::readFile(home.configHome() + "/Corvano/Vantrel.conf");
    EXPECT_TRUE(settings.contains("VTCaption=Vantrel ")) << settings.toStdString();
    EXPECT_TRUE(settings.contains("MaxID=2")) << settings.toStdString();

    // The download list survives the restart of the program.
    const QString list = home.dataHome() + "/Corvano/Vantrel/Vantrel.dat";
    EXPECT_TRUE(test::readFile(list).contains("URL=http://127.0.0.1:9/dir/file.zip"));
    startFirstInstance();
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_TRUE(test::readFile(list).contains("URL=http://127.0.0.1:9/dir/file.zip"));
    EXPECT_TRUE(test::readFile(home.configHome() + "/Corvano/Vantrel.conf").contains("MaxID=2"));
}

TEST_F(VantrelAppTest, ASecondStartWithoutArgumentsOnlyRaisesTheWindow) {
    startFirstInstance();
    startProcess(second, {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(log().contains("AddUrl"));
}

TEST_F(VantrelAppTest, HelpAndVersionNeedNoInstance) {
    for (const char* option : {"--help", "--version"}) {
        QProcess process;
        startProcess(process, {option});
        ASSERT_TRUE(process.waitForFinished(5000));
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_TRUE(process.readAllStandardOutput().contains("antrel")) << option;
    }
    EXPECT_FALSE(QFile::exists(home.runtimeDir() + "/vantrel/instance.lock"));
}

}  // namespace
}  // namespace vantrel
