#pragma once

// vantrel-get as a user runs it: a fixture that starts the real program in a private home
// and collects what it printed and how it ended.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>
#include <csignal>

#include "support/fault_server.h"
#include "support/pattern_bytes.h"
#include "support/temp_home.h"

namespace vantrel {

class VantrelGetTest : public ::testing::Test {
protected:
    VantrelGetTest() {
        // A failed connection tries again after a second, not the default ten.
        test::writeFile(home.configHome() + "/Corvano/Vantrel.conf",
                        "[General]\nPauseBetweenReconnect=1\n");
    }

    struct Run {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    QString outDir() const { return home.path() + "/out"; }
    QString outFile(const QString& name) const { return outDir() + "/" + name; }

    // Starts vantrel-get; `prefix` wraps it (e.g. prlimit).
    void launch(QProcess& process, const QStringList& arguments, const QStringList& prefix = {}) {
        const QStringList all =
            (quiet ? QStringList{"-q"} : QStringList()) + QStringList{"-d", outDir()} + arguments;
        if (!environment.isEmpty()) process.setProcessEnvironment(environment);
        if (prefix.isEmpty())
            process.start(VANTREL_GET_BINARY, all);
        else
            process.start(prefix.first(), prefix.mid(1) + QStringList{VANTREL_GET_BINARY} + all);
        ASSERT_TRUE(process.waitForStarted(5000));
    }

    // Starts vantrel-get, lets it work for `ms` milliseconds, then sends it `signalNumber` and
    // waits for it to end.
    void interruptAfter(QProcess& process, const QStringList& arguments, int ms, int signalNumber) {
        ASSERT_NO_FATAL_FAILURE(launch(process, arguments));
        QTest::qWait(ms);
        ::kill(static_cast<pid_t>(process.processId()), signalNumber);
        ASSERT_TRUE(process.waitForFinished(10000));
    }

    // Runs vantrel-get to its end while the test's own servers keep answering.
    Run run(const QStringList& arguments, const QStringList& prefix = {}) {
        QProcess process;
        launch(process, arguments, prefix);
        const bool ended =
            QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 120000);
        EXPECT_TRUE(ended);
        if (!ended) process.kill();
        process.waitForFinished(5000);
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    test::TempHome home;
    bool quiet = true;                // runs with -q
    QProcessEnvironment environment;  // empty: the test's own
};

}  // namespace vantrel
