// vantrel-get --list and --only against nginx, whose log counts the requests and bytes each
// preview costs, with archives made by the real tools (zip, Python's zipfile) and by the
// tests' RAR writer. A selection must be a valid archive by other readers' own tests (unzip,
// 7zz; bsdtar for RAR, which Debian's 7zz does not read), its files byte for byte the originals.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <csignal>

#include "support/archive_writers.h"
#include "support/fault_server.h"
#include "support/nginx_test.h"
#include "support/pattern_bytes.h"
#include "support/temp_home.h"

namespace vantrel {
namespace {

using test::FaultScript;
using test::FaultServer;
using test::HttpReply;
using test::patternBytes;

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a command to its end, spinning the event loop so that servers of the test keep working.
Outcome runCommand(const QString& program, const QStringList& arguments,
                   const QString& folder = {}) {
    QProcess process;
    if (!folder.isEmpty()) process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) return {};
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 180000)) {
        process.kill();
        process.waitForFinished(5000);
        ADD_FAILURE() << program.toStdString() << " did not end";
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

class ArchivePreviewTest : public test::NginxTest {
protected:
    void SetUp() override {
        test::NginxTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_NO_FATAL_FAILURE(startNginx());
        test::writeFile(home.configHome() + "/Corvano/Vantrel.conf",
                        "[General]\nPauseBetweenReconnect=1\n");
    }

    QString out() const { return home.path() + "/out"; }
    QString work() const { return home.path() + "/work"; }

    Outcome vantrelGet(const QStringList& arguments) {
        return runCommand(VANTREL_GET_BINARY, QStringList{"-q", "-d", out()} + arguments);
    }

    // Files with contents of their own under work(), for the archivers.
    void makeFiles(const QList<std::pair<QString, qint64>>& files) {
        for (qsizetype i = 0; i < files.size(); ++i)
            test::writeFile(work() + "/" + files[i].first,
                            patternBytes(0, files[i].second, static_cast<quint32>(i + 3)));
    }

    // Runs `zip` in work() and publishes the archive under the document root.
    void zip(const QString& name, const QStringList& arguments, const QByteArray& comment = {}) {
        QProcess process;
        process.setWorkingDirectory(work());
        process.start("zip", QStringList{"-q", "-X"} +
                                 (comment.isEmpty() ? QStringList{} : QStringList{"-z"}) +
                                 QStringList{name} + arguments);
        ASSERT_TRUE(process.waitForStarted());
        process.write(comment);
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        publish(name);
    }

    void publish(const QString& name) {
        ASSERT_TRUE(nginx.addFile("/" + name, test::readFile(work() + "/" + name)));
    }

    // The requests for `path` in the log and the bytes sent for them.
    std::pair<int, qint64> served(const QString& path, qsizetype atLeast) {
        int requests = 0;
        qint64 bytes = 0;
        for (const auto& entry : nginx.accessLog(atLeast)) {
            if (!entry.request.contains(" " + path.toUtf8() + " ")) continue;
            ++requests;
            bytes += entry.bodyBytesSent;
        }
        return {requests, bytes};
    }

    // The paths a listing printed.
    static QStringList listedPaths(const QByteArray& listing) {
        QStringList paths;
        static const QRegularExpression line(R"(^\s*\d+\s+\d+\s+\S+\s+\S+\s\s(.*)$)");
        for (const QByteArray& text : listing.split('\n')) {
            const auto match = line.match(QString::fromUtf8(text));
            if (match.hasMatch()) paths.append(match.captured(1));
        }
        return paths;
    }

    test::TempHome home;
};

TEST_F(ArchivePreviewTest, AZipIsListedFromItsEndAndDirectory) {
    // Large enough that the last 64 KiB do not hold the directory.
    makeFiles({{"a.txt", 1000}, {"data/b.bin", 300000}, {"data/c.bin", 200000}});
    const QByteArray longComment(5000, 'c');
    struct Case {
        const char* what;
        QString name;
        QByteArray comment;
        // The detector's, the end record's, then the directory's; with a comment the end
        // is sought in the last 64 KiB, which hold a directory as small as these.
        int requests;
    };
    const Case cases[] = {
        {"no comment", "plain.zip", {}, 3},
        {"a comment", "commented.zip", "hello PK\x05\x06 there", 3},
        {"a comment over 4 KiB", "long.zip", longComment, 3},
    };
    qsizetype logLines = 0;
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(zip(c.name, {"-0", "-r", "a.txt", "data"}, c.comment));
        const Outcome result = vantrelGet({"--list", nginx.url("/" + c.name)});
        ASSERT_EQ(result.exitCode, 0) << c.what << result.err.toStdString();
        EXPECT_EQ(listedPaths(result.out), (QStringList{"a.txt", "data/b.bin", "data/c.bin"}))
            << c.what << result.out.toStdString();
        EXPECT_TRUE(result.out.contains("      300000       300000  ")) << c.what;
        logLines += c.requests;
        EXPECT_EQ(served("/" + c.name, logLines).first, c.requests) << c.what;
    }
}

TEST_F(ArchivePreviewTest, ASelectionIsAValidSmallerZip) {
    makeFiles({{"docs/readme.txt", 5000},
               {"big1.bin", 400000},
               {"docs/manual.txt", 7000},
               {"big2.bin", 500000},
               {"tail.bin", 3000}});
    ASSERT_NO_FATAL_FAILURE(
        zip("set.zip", {"-0", "-r", "docs", "big1.bin", "big2.bin", "tail.bin"}));
    const qint64 archiveSize = test::readFile(work() + "/set.zip").size();

    const Outcome result =
        vantrelGet({"--only", "docs/*", "--only", "tail.bin", nginx.url("/set.zip")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QString picked = out() + "/set.zip";
    EXPECT_EQ(result.out.trimmed(), picked.toUtf8());

    const Outcome unzipTest = runCommand("unzip", {"-t", picked});
    EXPECT_EQ(unzipTest.exitCode, 0) << unzipTest.out.toStdString();
    const Outcome sevenTest = runCommand("7zz", {"t", picked});
    EXPECT_EQ(sevenTest.exitCode, 0) << sevenTest.out.toStdString();
    const Outcome names = runCommand("unzip", {"-Z1", picked});
    EXPECT_EQ(names.out.split('\n').size() - 1, 3) << names.out.toStdString();
    for (const QString name : {"docs/readme.txt", "docs/manual.txt", "tail.bin"}) {
        const Outcome content = runCommand("unzip", {"-p", picked, name});
        EXPECT_TRUE(content.out == test::readFile(work() + "/" + name)) << name.toStdString();
    }
    // What was served: the listing's few requests and about the picked entries: far less than
    // the archive.
    const auto [requests, bytes] = served("/set.zip", 4);
    EXPECT_GE(requests, 4);
    EXPECT_LT(bytes, 5000 + 7000 + 3000 + 4096 + 64 + 22 + 1000);
    EXPECT_LT(bytes, archiveSize / 10);
}

// The smaller archive's work file is made in the download folder: a link planted at its name
// is refused, and the file it points to stays as it was.
TEST_F(ArchivePreviewTest, ASelectionNeverWritesThroughALinkAtItsWorkFile) {
    makeFiles({{"a.txt", 5000}, {"b.bin", 400000}});
    ASSERT_NO_FATAL_FAILURE(zip("set.zip", {"-0", "a.txt", "b.bin"}));
    const QString victim = home.path() + "/victim";
    test::writeFile(victim, "precious\n");
    QDir().mkpath(out());
    ASSERT_TRUE(QFile::link(victim, out() + "/set.zip.Vantrel"));

    const Outcome result = vantrelGet({"-o", "set.zip", "--only", "a.txt", nginx.url("/set.zip")});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_TRUE(result.err.contains("symbolic link")) << result.err.toStdString();
    EXPECT_EQ(test::readFile(victim), "precious\n");
}

// A big pick is fetched over several connections, each writing at its place in the smaller
// file; stopped halfway and run again, the selection goes on where it stopped.
TEST_F(ArchivePreviewTest, ASelectionSplitOverConnectionsResumesAfterAStop) {
    nginx.stop();
    test::NginxServer::Options options;
    options.limitRate = "100k";
    ASSERT_NO_FATAL_FAILURE(startNginx(options));
    makeFiles({{"skip1.bin", 700000},
               {"want1.bin", 900000},
               {"skip2.bin", 600000},
               {"want2.bin", 800000}});
    ASSERT_NO_FATAL_FAILURE(
        zip("big.zip", {"-0", "skip1.bin", "want1.bin", "skip2.bin", "want2.bin"}));
    const QStringList arguments = {"-n", "4", "--only", "want*", nginx.url("/big.zip")};

    QProcess first;
    first.start(VANTREL_GET_BINARY, QStringList{"-q", "-d", out()} + arguments);
    ASSERT_TRUE(first.waitForStarted());
    // Stopped once the selection's download is under way (the rate limit makes it last).
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out() + "/big.zip.Vantrel"); }, 30000));
    QTest::qWait(1000);
    const qint64 pid = first.processId();
    ASSERT_GT(pid, 0) << "ended before the stop: " << first.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(pid), SIGINT);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(first.exitCode(), 130);
    EXPECT_TRUE(QFile::exists(out() + "/big.zip.Vantrel"));

    const Outcome second = vantrelGet(arguments);
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    const QString picked = out() + "/big.zip";
    const Outcome unzipTest = runCommand("unzip", {"-t", picked});
    EXPECT_EQ(unzipTest.exitCode, 0) << unzipTest.out.toStdString();
    for (const QString name : {"want1.bin", "want2.bin"}) {
        const Outcome content = runCommand("unzip", {"-p", picked, name});
        EXPECT_TRUE(content.out == test::readFile(work() + "/" + name)) << name.toStdString();
    }
    // Several connections shared the picks, and nothing was fetched twice but what was on
    // its way when the first run stopped.
    const auto log = nginx.accessLog(8);
    int ranges = 0;
    for (const auto& entry : log)
        if (entry.range != "-" && entry.bodyBytesSent > 100000) ++ranges;
    EXPECT_GE(ranges, 4);
    const auto [requests, bytes] = served("/big.zip", 8);
    EXPECT_GT(requests, 6);
    EXPECT_LT(bytes, 900000 + 800000 + 8 * 100000);
    EXPECT_GE(bytes, 900000 + 800000);
}

TEST_F(ArchivePreviewTest, ASelfExtractingZipKeepsItsStub) {
    makeFiles({{"one.txt", 2000}, {"two.txt", 3000}});
    ASSERT_NO_FATAL_FAILURE(zip("plain.zip", {"-0", "one.txt", "two.txt"}));
    test::writeFile(work() + "/sfx.zip",
                    QByteArray(3000, '\x90') + test::readFile(work() + "/plain.zip"));
    QProcess adjust;
    adjust.setWorkingDirectory(work());
    adjust.start("zip", {"-q", "-A", "sfx.zip"});
    ASSERT_TRUE(adjust.waitForFinished(30000));
    ASSERT_EQ(adjust.exitCode(), 0);
    ASSERT_NO_FATAL_FAILURE(publish("sfx.zip"));

    const Outcome list = vantrelGet({"--list", nginx.url("/sfx.zip")});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_EQ(listedPaths(list.out), (QStringList{"one.txt", "two.txt"}));

    const Outcome only = vantrelGet({"--only", "two.txt", nginx.url("/sfx.zip")});
    ASSERT_EQ(only.exitCode, 0) << only.err.toStdString();
    const QByteArray result = test::readFile(out() + "/sfx.zip");
    EXPECT_TRUE(result.startsWith(QByteArray(3000, '\x90')));
    const Outcome unzipTest = runCommand("unzip", {"-t", out() + "/sfx.zip"});
    EXPECT_EQ(unzipTest.exitCode, 0) << unzipTest.out.toStdString();
    const Outcome content = runCommand("unzip", {"-p", out() + "/sfx.zip", "two.txt"});
    EXPECT_TRUE(content.out == test::readFile(work() + "/two.txt"));
}

TEST_F(ArchivePreviewTest, AZip64OfAHundredThousandEntries) {
    // Python's zipfile writes ZIP64 end records once there are more than 65535 entries.
    QDir().mkpath(work());
    const Outcome made = runCommand(
        "/usr/bin/python3",
        {"-c",
         "import zipfile,sys\n"
         "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
         "    for i in range(100000): z.writestr('d%03d/f%06d.txt' % (i // 1000, i), 'x%d' % i)\n",
         work() + "/many.zip"});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    ASSERT_NO_FATAL_FAILURE(publish("many.zip"));

    const Outcome list = vantrelGet({"--list", nginx.url("/many.zip")});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    const QStringList paths = listedPaths(list.out);
    ASSERT_EQ(paths.size(), 100000);
    EXPECT_EQ(paths.last(), "d099/f099999.txt");
    // The detector, the end record, the ZIP64 locator and record, the directory.
    EXPECT_EQ(served("/many.zip", 4).first, 4);

    const Outcome only = vantrelGet({"--only", "d042/f04200[0-4].txt", nginx.url("/many.zip")});
    ASSERT_EQ(only.exitCode, 0) << only.err.toStdString();
    const Outcome unzipTest = runCommand("unzip", {"-t", out() + "/many.zip"});
    EXPECT_EQ(unzipTest.exitCode, 0) << unzipTest.out.toStdString();
    EXPECT_TRUE(unzipTest.out.contains("f042004.txt"));
    const Outcome content = runCommand("unzip", {"-p", out() + "/many.zip", "d042/f042003.txt"});
    EXPECT_EQ(content.out, "x42003");
}

TEST_F(ArchivePreviewTest, ARarIsWalkedHeaderByHeader) {
    test::Rar4Writer rar;
    const int n = 6;
    for (int i = 0; i < n; ++i)
        rar.add("dir\\file" + QByteArray::number(i) + ".bin", patternBytes(0, 40000 + i, i + 1));
    QDir().mkpath(work());
    test::writeFile(work() + "/set.rar", rar.build());
    // The writer's archives are what another reader takes.
    const Outcome check = runCommand("bsdtar", {"-tf", work() + "/set.rar"});
    ASSERT_EQ(check.exitCode, 0) << check.err.toStdString();
    ASSERT_EQ(check.out.count('\n'), n);
    ASSERT_NO_FATAL_FAILURE(publish("set.rar"));

    const Outcome list = vantrelGet({"--list", nginx.url("/set.rar")});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_EQ(listedPaths(list.out).size(), n);
    EXPECT_EQ(listedPaths(list.out).value(2), "dir\\file2.bin");
    EXPECT_EQ(served("/set.rar", n + 1).first, n + 1);

    const Outcome only = vantrelGet({"--only", "dir/file[24].bin", nginx.url("/set.rar")});
    ASSERT_EQ(only.exitCode, 0) << only.err.toStdString();
    const QString result = out() + "/set.rar";
    const Outcome content = runCommand("bsdtar", {"-xOf", result, "dir/file4.bin"});
    EXPECT_EQ(content.exitCode, 0) << content.err.toStdString();
    EXPECT_TRUE(content.out == rar.files[4].data);
    test::Rar4Writer expected;
    expected.files = {rar.files[2], rar.files[4]};
    EXPECT_TRUE(test::readFile(result) == expected.build());
}

// A server that does not say the file's size with its first range: the listing asks a range
// from byte 10 to learn it.
TEST(ArchivePreviewFaultTest, AnUnknownSizeIsLearnedFromARangeFromTen) {
    test::TempHome home;
    test::ZipWriter zip;
    zip.add("only.txt", "the only file");
    const QByteArray file = zip.build();
    FaultServer server;
    ASSERT_TRUE(server.listening());
    int answered = 0;
    server.onRequest([&](const QByteArray& request) {
        static const QRegularExpression range(R"(bytes=(\d+)-(\d*))");
        const auto match = range.match(QString::fromLatin1(test::headerValue(request, "Range")));
        const qint64 first = match.captured(1).toLongLong();
        const qint64 last =
            match.captured(2).isEmpty() ? file.size() - 1 : match.captured(2).toLongLong();
        const QByteArray part = file.mid(first, last - first + 1);
        const QByteArray total = answered++ == 0 ? "*" : QByteArray::number(file.size());
        return FaultScript().send(
            HttpReply(206)
                .header("Content-Range", "bytes " + QByteArray::number(first) + "-" +
                                             QByteArray::number(first + part.size() - 1) + "/" +
                                             total)
                .body(part)
                .bytes());
    });
    const Outcome result = runCommand(VANTREL_GET_BINARY, {"--list", server.url("/z.zip")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.endsWith("  only.txt\n")) << result.out.toStdString();
    const QByteArrayList requests = server.requests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(test::headerValue(requests[1], "Range"), "bytes=10-");
}

}  // namespace
}  // namespace vantrel
