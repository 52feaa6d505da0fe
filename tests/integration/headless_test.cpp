// vantrel --no-gui as a user runs it: no display, private XDG folders, downloads from a
// private nginx on loopback, second starts that hand over addresses, signals that end it, and
// a stand-in for systemd-logind on a private bus.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>

#include "support/loopback_port.h"
#include "support/nginx_test.h"
#include "support/pattern_bytes.h"
#include "support/private_bus.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

namespace vantrel {
namespace {

// Fixture for runs without a display: each QProcess it launches is owned by `processes`, and
// everything each one wrote on standard error builds up in `output`, so a test can look again at
// earlier output.
class Headless : public ::testing::Test {
protected:
    Headless() { QDir().mkpath(downloads()); }
    // Kills whatever a failed assertion left running, waits up to 5 s for it to end, then deletes
    // every launched process, so callers never delete one themselves.
    ~Headless() override {
        for (QProcess* process : processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
            delete process;
        }
    }

    QString downloads() const { return home.path() + "/downloads/"; }
    // The saved download list; tests look in it for `FName=` lines to see which downloads it kept.
    QString listPath() const { return home.dataHome() + "/Corvano/Vantrel/Vantrel.dat"; }
    QByteArray downloaded(const QString& name) const { return test::readFile(downloads() + name); }

    // The settings file: added silently and started by the queue, `extra` lines besides.
    void configure(int maximumActive, const QByteArray& extra = {}) {
        // Replaces the whole settings file on each call: addresses are added and started without
        // asking, and files go to the private downloads folder. For example, configure(1,
        // "DefThreads=1\n") writes MaximumActiveDownloads=1 and then DefThreads=1 after the
        // DefFolder line, so each `extra` line must end with its own newline.
        test::writeFile(home.configHome() + "/Corvano/Vantrel.conf",
                        "[General]\nAutoAdd=TRUE\nAutoAddMode=0\nUseGetInfoWindow=FALSE\n"
                        "StartAdded=TRUE\nUseDownloadQueue=FALSE\nEnableSounds=FALSE\n"
                        "MaximumActiveDownloads=" +
                            QByteArray::number(maximumActive) +
                            "\nDefFolder=" + QFile::encodeName(downloads()) + "\n" + extra);
    }

    // No display: neither X nor Wayland, and no platform plugin forced.
    QProcess* launch(const QStringList& arguments, const QString& systemBus = {}) {
        // Stored in `processes` before it starts, so the destructor cleans it up even if the start
        // fails.
        auto* process = new QProcess;
        processes << process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Without these variables the program has no X or Wayland display and no forced platform,
        // so any start that needs windows would show up here.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        // Set only when a bus is given; otherwise the system bus address is inherited unchanged.
        if (!systemBus.isEmpty()) environment.insert("DBUS_SYSTEM_BUS_ADDRESS", systemBus);
        process->setProcessEnvironment(environment);
        process->start(VANTREL_BINARY, arguments);
        EXPECT_TRUE(process->waitForStarted(5000));
        return process;
    }
    // Collects what the program says on standard error.
    QString said(QProcess* process) {
        // readAllStandardError returns only the bytes not read yet, so appending them keeps the
        // full text, and each call returns everything said so far.
        output[process] += QString::fromUtf8(process->readAllStandardError());
        return output[process];
    }
    bool saysSoon(QProcess* process, const QString& text, int timeoutMs = 30000) {
        return test::waitUntil(
            [&] {
                // Waiting here lets new standard error arrive between checks, and the 50 ms bound
                // keeps the loop polling.
                process->waitForReadyRead(50);
                return said(process).contains(text);
            },
            timeoutMs);
    }
    // The running instance is there for second starts once it has loaded its list.
    QProcess* startInstance() {
        QProcess* instance = launch({"--no-gui", "/L", "/DBG"});
        EXPECT_TRUE(saysSoon(instance, "AppData0: ")) << said(instance).toStdString();
        return instance;
    }
    // Returns the exit code only after a normal exit; a process that died of a signal gives -1, so
    // a check for 0 fails on a crash. The extra said() call collects the output written just
    // before the end.
    int finish(QProcess* process, int timeoutMs = 60000) {
        EXPECT_TRUE(process->waitForFinished(timeoutMs)) << said(process).toStdString();
        said(process);
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    }

    test::TempHome home;
    QList<QProcess*> processes;
    QHash<QProcess*, QString> output;
    test::NginxServer nginx;
};

using HeadlessTest = test::WithNginx<Headless>;

// Events in the order the program printed them: at most `limit` downloads in transfer at once.
int mostInTransfer(const QString& said) {
    // Counts from the program's own lines. For example: a started, b started, a complete, c
    // started gives 1, 2, 1, 2, so the result is 2.
    int now = 0;
    int most = 0;
    for (const QString& line : said.split('\n')) {
        if (line.endsWith(": started")) most = std::max(most, ++now);
        if (line.contains(": complete,") || line.contains(": failed") ||
            line.contains(": Stopped") || line.contains(": Not completed"))
            --now;
    }
    return most;
}

TEST_F(HeadlessTest, SecondStartsHandOverAndTheLimitHolds) {
    test::NginxServer::Options options;
    // At 1 MiB/s each 2 MiB file takes about two seconds, so the three downloads overlap and the
    // limit of two matters.
    options.limitRate = "1m";
    ASSERT_NO_FATAL_FAILURE(startNginx(options));
    constexpr qint64 kSize = 2 * 1024 * 1024 + 5;
    configure(2);
    QProcess* instance = startInstance();
    for (const char* name : {"a.bin", "b.bin", "c.bin"}) {
        ASSERT_TRUE(nginx.addPatternFile(QString("/") + name, kSize));
        // A second start needs no display and leaves at once.
        QProcess* second = launch({nginx.url(QString("/") + name)});
        EXPECT_EQ(finish(second, 10000), 0) << said(second).toStdString();
    }
    ASSERT_TRUE(test::waitUntil(
        [&] {
            instance->waitForReadyRead(50);
            return said(instance).count(": complete,") == 3;
        },
        60000))
        << said(instance).toStdString();
    // Exactly 2, not at most 2: the limit was both reached and never passed.
    EXPECT_EQ(mostInTransfer(said(instance)), 2) << said(instance).toStdString();
    for (const char* name : {"a.bin", "b.bin", "c.bin"})
        EXPECT_TRUE(downloaded(name) == test::patternBytes(0, kSize)) << name;

    ::kill(static_cast<pid_t>(instance->processId()), SIGTERM);
    EXPECT_EQ(finish(instance), 0);
    const QByteArray list = test::readFile(listPath());
    for (const char* name : {"a.bin", "b.bin", "c.bin"})
        EXPECT_TRUE(list.contains(QByteArray("FName=") + name)) << list.toStdString();
}

TEST_F(HeadlessTest, StoppedMidDownloadItResumesWhereItWas) {
    test::NginxServer::Options options;
    // At 512 KiB/s the 6 MiB file takes about twelve seconds, which leaves time to send the signal
    // partway through.
    options.limitRate = "512k";
    ASSERT_NO_FATAL_FAILURE(startNginx(options));
    constexpr qint64 kSize = 6 * 1024 * 1024;
    ASSERT_TRUE(nginx.addPatternFile("/big.bin", kSize));
    // One connection: what has arrived is where it goes on.
    configure(1, "DefThreads=1\n");
    QProcess* instance = launch({"--no-gui", nginx.url("/big.bin")});
    ASSERT_TRUE(saysSoon(instance, ": started")) << said(instance).toStdString();
    // Two MiB have arrived when the signal comes.
    const QByteArray mark = test::patternBytes(2 * 1024 * 1024, 4096);
    // Reading the right pattern bytes at 2 MiB in the working file shows that at least 2 MiB + 4
    // KiB are on the disk in place, so the signal comes mid-transfer.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            QFile work(downloads() + "big.bin.Vantrel");
            return work.open(QIODevice::ReadOnly) && work.seek(2 * 1024 * 1024) &&
                   work.read(4096) == mark;
        },
        30000));
    ::kill(static_cast<pid_t>(instance->processId()), SIGTERM);
    EXPECT_EQ(finish(instance), 0) << said(instance).toStdString();
    EXPECT_TRUE(test::readFile(listPath()).contains("FName=big.bin"));
    // Marks where the rerun's requests begin in nginx's access log.
    const int requestsBefore = static_cast<int>(nginx.accessLog().size());

    // Given no address, the rerun takes the unfinished download from the saved list, and
    // --exit-when-done ends it once that is done.
    QProcess* rerun = launch({"--no-gui", "--exit-when-done"});
    EXPECT_EQ(finish(rerun), 0) << said(rerun).toStdString();
    EXPECT_TRUE(downloaded("big.bin") == test::patternBytes(0, kSize));
    // The rerun asked for the rest, not for the whole file again.
    const QList<test::NginxServer::AccessEntry> log = nginx.accessLog();
    ASSERT_GT(log.size(), requestsBefore);
    // The rerun's first request must not ask for the file again from byte zero.
    EXPECT_NE(log.at(requestsBefore).range, "bytes=0-1048575")
        << log.at(requestsBefore).range.toStdString();
    qint64 served = 0;
    for (int i = requestsBefore; i < log.size(); ++i)
        served += log.at(i).bodyBytesSent;
    // Across all of the rerun's requests, nginx may send at most the part still missing: 6 MiB − 2
    // MiB = 4 MiB.
    EXPECT_LE(served, kSize - 2 * 1024 * 1024);
}

TEST_F(HeadlessTest, ExitWhenDoneSaysWhetherEverythingCompleted) {
    ASSERT_NO_FATAL_FAILURE(startNginx());
    ASSERT_TRUE(nginx.addPatternFile("/one.bin", 100000));
    ASSERT_TRUE(nginx.addPatternFile("/two.bin", 200000, 2));
    // The log file beside each download as well.
    configure(2, "WriteLogToDisk=TRUE\n");
    QProcess* first = launch({"--no-gui", "--exit-when-done", nginx.url("/one.bin")});
    EXPECT_EQ(finish(first), 0) << said(first).toStdString();
    EXPECT_TRUE(downloaded("one.bin") == test::patternBytes(0, 100000));
    EXPECT_TRUE(
        test::readFile(downloads() + "one.bin.log").contains("File successfully downloaded"));

    // The list still has one.bin (done); two.bin is added and downloaded too.
    QProcess* second = launch({"--no-gui", "--exit-when-done", nginx.url("/two.bin")});
    EXPECT_EQ(finish(second), 0) << said(second).toStdString();
    EXPECT_TRUE(downloaded("two.bin") == test::patternBytes(0, 200000, 2));

    QProcess* missing = launch({"--no-gui", "--exit-when-done", nginx.url("/missing.bin")});
    // A missing file on the server gives exit code 1, and the program reports the 404 on standard
    // error.
    EXPECT_EQ(finish(missing), 1) << said(missing).toStdString();
    EXPECT_TRUE(said(missing).contains("404")) << said(missing).toStdString();
}

TEST_F(HeadlessTest, ShutdownWhenDoneAsksLogindOnceAfterTheListIsSaved) {
    if (!test::PrivateBus::installed()) GTEST_SKIP() << "dbus-daemon is not installed";
    ASSERT_NO_FATAL_FAILURE(startNginx());
    ASSERT_TRUE(nginx.addPatternFile("/last.bin", 300000));
    test::PrivateBus bus;
    ASSERT_TRUE(bus.start()) << bus.errorString().toStdString();
    // The fake login service writes each call it receives into this file.
    const QString record = home.path() + "/power";
    QProcess login1;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
    login1.setProcessEnvironment(environment);
    login1.start(FAKE_LOGIN1_BINARY, {record, listPath()});
    ASSERT_TRUE(login1.waitForReadyRead(10000)) << login1.readAllStandardError().toStdString();
    ASSERT_EQ(login1.readLine().trimmed(), "ready");

    // Both exit and power-off come from the settings here, not from command-line options.
    configure(1, "ExitWhenDone=TRUE\nShutdownOnExit=TRUE\n");
    QProcess* instance = launch({"--no-gui", nginx.url("/last.bin")}, bus.address());
    EXPECT_EQ(finish(instance), 0) << said(instance).toStdString();
    EXPECT_TRUE(downloaded("last.bin") == test::patternBytes(0, 300000));
    login1.terminate();
    login1.waitForFinished(5000);
    // One line per call received; more than one line would mean the program asked to power off
    // more than once.
    const QList<QByteArray> calls = test::readFile(record).trimmed().split('\n');
    ASSERT_EQ(calls.size(), 1) << test::readFile(record).toStdString();
    const QList<QByteArray> call = calls.first().split(' ');
    EXPECT_EQ(call.value(0), "PowerOff");
    // The list was on the disk, with the download in it, when the machine was asked to go.
    EXPECT_EQ(call.value(2).toLongLong(), QFileInfo(listPath()).size());
    EXPECT_TRUE(test::readFile(listPath()).contains("FName=last.bin"));
}

// A JSON-RPC client as aria2's front ends are: the token, addUri, then tellStatus until done.
TEST_F(HeadlessTest, JsonRpcClientsAddAndWatchDownloads) {
    ASSERT_NO_FATAL_FAILURE(startNginx());
    ASSERT_TRUE(nginx.addPatternFile("/rpc.bin", 400000, 4));
    configure(2);
    // --rpc-token prints the secret on standard output and exits; the secret must never show up in
    // the settings file.
    QProcess* token = launch({"--rpc-token"});
    EXPECT_EQ(finish(token), 0) << said(token).toStdString();
    const QByteArray secret = token->readAllStandardOutput().trimmed();
    ASSERT_FALSE(secret.isEmpty());
    EXPECT_FALSE(test::readFile(home.configHome() + "/Corvano/Vantrel.conf").contains(secret));

    const quint16 port = test::unusedLoopbackPort();
    QProcess* instance = launch({"--no-gui", QStringLiteral("--rpc=%1").arg(port)});
    ASSERT_TRUE(saysSoon(instance, "JSON-RPC on 127.0.0.1:")) << said(instance).toStdString();
    // Opens one connection per call and sends a raw HTTP POST. `params` starts with a comma and
    // follows the token, so tellStatus with ",\"<gid>\"" sends ["token:<secret>","<gid>"]. The
    // JSON after the blank line that ends the headers is the answer.
    const auto rpc = [&](const QByteArray& method, const QByteArray& params) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(socket.waitForConnected(5000));
        const QByteArray body = R"({"jsonrpc":"2.0","id":"1","method":")" + method +
                                R"(","params":["token:)" + secret + '"' + params + "]}";
        socket.write("POST /jsonrpc HTTP/1.1\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QByteArray answer;
        // Stops reading when the server closes the connection or sends nothing for 5 s; the
        // readAll after the loop picks up whatever arrived at the close.
        while (socket.state() == QTcpSocket::ConnectedState && socket.waitForReadyRead(5000))
            answer += socket.readAll();
        answer += socket.readAll();
        return QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object();
    };
    const QJsonObject added =
        rpc("aria2.addUri", ",[\"" + nginx.url("/rpc.bin").toUtf8() + "\"],{\"out\":\"rpc.bin\"}");
    const QString gid = added.value("result").toString();
    // The result of addUri is the new download's 16-character gid.
    ASSERT_EQ(gid.size(), 16) << QJsonDocument(added).toJson().toStdString();
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return rpc("aria2.tellStatus", ",\"" + gid.toUtf8() + "\"")
                       .value("result")
                       .toObject()
                       .value("status")
                       .toString() == "complete";
        },
        30000));
    EXPECT_TRUE(downloaded("rpc.bin") == test::patternBytes(0, 400000, 4));
    // The count comes back as the string "1", so it is compared with a string.
    EXPECT_EQ(rpc("aria2.getGlobalStat", "").value("result").toObject().value("numStopped"), "1");
    ::kill(static_cast<pid_t>(instance->processId()), SIGTERM);
    EXPECT_EQ(finish(instance), 0);
}

}  // namespace
}  // namespace vantrel
