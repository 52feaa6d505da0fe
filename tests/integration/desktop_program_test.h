#pragma once

// The desktop program started as a user starts it, in a private home and on the offscreen
// platform, with a [General] settings section of the test's choosing. Secrets go to the file
// of the data folder, never to a desktop's keyring. Processes still running at the end of a
// test are killed.

#include <gtest/gtest.h>

#include <QProcess>

#include "support/scoped_environment.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

namespace vantrel::test {

template <typename Base = ::testing::Test>
class DesktopProgramTest : public Base {
protected:
    explicit DesktopProgramTest(const QByteArray& generalSettings) {
        writeFile(home.configHome() + "/Corvano/Vantrel.conf", "[General]\n" + generalSettings);
    }
    ~DesktopProgramTest() override {
        for (QProcess* process : {&second, &first}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->kill();
            process->waitForFinished(3000);
        }
    }

    QString dataFolder() const { return home.dataHome() + "/Corvano/Vantrel/"; }

    void startProcess(QProcess& process, const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(VANTREL_BINARY, arguments);
        ASSERT_TRUE(process.waitForStarted(5000));
    }

    QString log() const {
        return QString::fromUtf8(readFile(home.runtimeDir() + "/vantrel/vt.log"));
    }

    // Waits (without a fixed sleep) until the program log holds `text`.
    bool logShows(const QString& text) const {
        return waitUntil([&] { return log().contains(text); }, 15000);
    }

    // The instance listens before it loads its settings: once the log shows the data
    // folder, a second start finds it.
    void startFirstInstance() {
        startProcess(first, {"/L"});
        ASSERT_TRUE(logShows("AppData0: "));
    }

    TempHome home;
    ScopedEnvironment noBus{"DBUS_SESSION_BUS_ADDRESS", QByteArray()};
    QProcess first;
    QProcess second;
};

}  // namespace vantrel::test
