// The program crashing as a user would meet it, with its windows or without (--no-gui):
// killed with SIGSEGV it dies of that signal and leaves one private report; the next start
// with windows offers the report once and hands nothing to the mail program unless told to.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <csignal>

#include "support/temp_home.h"
#include "support/wait_until.h"

namespace vantrel {
namespace {

class CrashReportAppTest : public ::testing::TestWithParam<bool> {
protected:
    CrashReportAppTest() {
        // A stand-in mail program that would leave a mark if it ran.
        test::writeFile(home.path() + "/bin/xdg-email",
                        "#!/bin/sh\ntouch \"" + home.path().toUtf8() + "/mailed\"\n");
        QFile::setPermissions(home.path() + "/bin/xdg-email",
                              QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    ~CrashReportAppTest() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }

    // Each start begins with no log: what the log shows is this start's alone.
    void start(const QStringList& options = {}) {
        QFile::remove(home.runtimeDir() + "/vantrel/vt.log");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("PATH", home.path() + "/bin:" + environment.value("PATH"));
        environment.insert("VANTREL_TEST_SECRET", "marker-from-the-environment-8817");
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(VANTREL_BINARY, QStringList{"/L"} + options);
        ASSERT_TRUE(program.waitForStarted(10000));
    }

    QString log() const {
        return QString::fromUtf8(test::readFile(home.runtimeDir() + "/vantrel/vt.log"));
    }
    bool logShows(const QString& text) const {
        return test::waitUntil([&] { return log().contains(text); }, 30000);
    }
    QStringList reports() const {
        return QDir(crashFolder()).entryList({"crash-*.txt"}, QDir::Files);
    }
    QString crashFolder() const { return home.dataHome() + "/Corvano/Vantrel/crash"; }

    test::TempHome home;
    QProcess program;
};

TEST_P(CrashReportAppTest, ASegmentationFaultLeavesOneReportOfferedOnceAtTheNextStart) {
    const bool headless = GetParam();
    start(headless ? QStringList{"--no-gui"} : QStringList{});
    ASSERT_TRUE(logShows("AppData0: "));
    const qint64 pid = program.processId();
    ::kill(static_cast<pid_t>(pid), SIGSEGV);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(program.exitCode(), SIGSEGV);

    ASSERT_EQ(reports().size(), 1);
    const QString path = crashFolder() + "/" + reports().first();
    EXPECT_EQ(test::modeOf(path), 0600);
    EXPECT_EQ(test::modeOf(crashFolder()), 0700);
    const QByteArray report = test::readFile(path);
    EXPECT_TRUE(report.startsWith("Exception\nVantrel: ")) << report.left(200).toStdString();
    EXPECT_TRUE(report.contains("Signal: SIGSEGV (11), code 0, sent by process "));
    EXPECT_TRUE(report.contains(QByteArray("Process: ") + QByteArray::number(pid)));
    EXPECT_FALSE(report.contains("marker-from-the-environment-8817"));

    start();
    EXPECT_TRUE(logShows("Crash report offered: " + path.chopped(4) + ".seen.txt"));
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000));
    start();
    ASSERT_TRUE(logShows("AppData0: "));
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_FALSE(log().contains("Crash report offered"));
    EXPECT_FALSE(QFile::exists(home.path() + "/mailed"));
}

INSTANTIATE_TEST_SUITE_P(Runs, CrashReportAppTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& run) {
                             return run.param ? "NoGui" : "WithWindows";
                         });

}  // namespace
}  // namespace vantrel
