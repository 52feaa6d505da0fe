// vantrel-get's command line as a user of wget, curl or aria2c writes it: what each option
// does to the requests the server sees, to the files and to the exit status.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include "support/pattern_file_server.h"
#include "vantrel_get_fixture.h"

namespace vantrel {
namespace {

using test::FaultScript;
using test::headerValue;
using test::HttpReply;
using test::PatternFileServer;

using Request = PatternFileServer::Request;

// Uses the fixture unchanged: a private home, a one-second reconnect pause, and run or launch
// adding -q (while quiet is true) and -d outDir() before each test's own arguments.
class VantrelGetOptionsTest : public VantrelGetTest {};

// Each case downloads a fresh file with three connections. At least two requests then reach the
// server, so every expected header is checked on more than one connection and not only on the
// first request.
TEST_F(VantrelGetOptionsTest, OptionsShapeTheRequests) {
    const struct {
        const char* what;
        QStringList arguments;
        // Only the login case sets this; the others leave the password out of the environment.
        const char* password;  // VANTREL_PASSWORD, or null
        const char* header;
        // A null value means the header must be missing from every request, not merely empty.
        const char* value;  // expected in every request; null: absent
    } cases[] = {
        {"user agent", {"-U", "Agent/9"}, nullptr, "User-Agent", "Agent/9"},
        {"user agent, long form", {"--user-agent=Agent/10"}, nullptr, "User-Agent", "Agent/10"},
        {"referer", {"--referer", "http://page/x.html"}, nullptr, "Referer", "http://page/x.html"},
        {"first added header",
         {"--header", "X-One: 1", "--header", "X-Two: two"},
         nullptr,
         "X-One",
         "1"},
        {"second added header",
         {"--header", "X-One: 1", "--header", "X-Two: two"},
         nullptr,
         "X-Two",
         "two"},
        {"login from the environment",
         {"--user", "ann"},
         "s3cret",
         "Authorization",
         "Basic YW5uOnMzY3JldA=="},
        {"no login", {}, nullptr, "Authorization", nullptr},
    };
    // SCOPED_TRACE labels any failure inside the loop with the case's name, because one test
    // covers seven cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the folder so each case writes o.bin fresh and no file from the case before is
        // found there.
        QDir(outDir()).removeRecursively();
        // The fixture's environment member outlives each pass of the loop. Resetting it here keeps
        // the login case's VANTREL_PASSWORD out of the "no login" case that follows it.
        environment = QProcessEnvironment::systemEnvironment();
        if (c.password) environment.insert("VANTREL_PASSWORD", c.password);
        PatternFileServer server(3 * 1024 * 1024);
        const Run result = run(c.arguments + QStringList{"-n", "3", server.url("/o.bin")});
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        // Guards the loop below: with a single request, "every request" would prove nothing about
        // later connections.
        ASSERT_GE(server.requests().size(), 2);
        for (const QByteArray& request : server.requests()) {
            const QByteArray found = headerValue(request, c.header);
            if (c.value) {
                EXPECT_EQ(found, c.value) << request.toStdString();
            } else {
                EXPECT_TRUE(found.isNull()) << request.toStdString();
            }
        }
        // The password never travels on the command line, so no listing shows it.
        if (c.password) {
            // Only the test's own arguments are searched; the password reached the program through
            // VANTREL_PASSWORD.
            EXPECT_FALSE(c.arguments.join(' ').contains(c.password));
        }
    }
}

TEST_F(VantrelGetOptionsTest, TriesAndRetryWaitBoundTheAttempts) {
    PatternFileServer server(100000);
    server.answer = [](const Request&) -> std::optional<FaultScript> {
        // Every connection is reset, so no attempt ever succeeds and only the attempt limit can
        // end the run.
        return FaultScript().reset();
    };
    // With --retry-wait 0 the three attempts follow each other without the usual pause.
    const Run result = run({"--tries", "3", "--retry-wait", "0", "-n", "1", server.url("/r.bin")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains("no connection attempts left")) << result.err.toStdString();
    // Exactly three requests: the first attempt counts toward --tries, so the count is not one try
    // plus three retries.
    EXPECT_EQ(server.requests().size(), 3);

    // A server that answers and then sends nothing: --timeout gives the connection up.
    PatternFileServer silent(100000);
    // Sends the first 1000 bytes of a proper reply, then keeps the connection open and silent, so
    // only --timeout can end that attempt.
    silent.answer = [&](const Request& request) -> std::optional<FaultScript> {
        return FaultScript().send(silent.reply(request).bytes().left(1000)).stall();
    };
    // One second of silence ends an attempt; --tries 2 allows two, and then the run fails with
    // status 1.
    const Run stalled = run(
        {"--timeout", "1", "--tries", "2", "--retry-wait", "0", "-n", "1", silent.url("/t.bin")});
    EXPECT_EQ(stalled.exitCode, 1);
    EXPECT_EQ(silent.requests().size(), 2);
}

TEST_F(VantrelGetOptionsTest, AWrongCommandLineEndsWithStatusTwo) {
    // Each line must be refused before any download starts. The empty list still carries the
    // fixture's -q and -d but no address.
    const QStringList wrong[] = {
        {"--bogus", "http://h/x"},
        {},
        {"-n", "0", "http://h/x"},
        {"-n", "65", "http://h/x"},
        {"--tries", "many", "http://h/x"},
        {"-o", "a", "http://h/x", "http://h/y"},
        {"--checksum", "sha-256=zz", "http://h/x"},
        {"--checksum", "crc=00", "http://h/x"},
        {"--checksum", "md5=00112233445566778899aabbccddeeff", "http://h/x", "http://h/y"},
        {"--header", "Host: elsewhere", "http://h/x"},
        {"--header", "no colon", "http://h/x"},
        {"--header", "X-A: 1\r\nX-B: 2", "http://h/x"},
        {"--password", "http://h/x"},
    };
    for (const QStringList& arguments : wrong) {
        const Run result = run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.join(' ').toStdString();
        // Every refusal must name the program at the start of standard error.
        EXPECT_TRUE(result.err.startsWith("vantrel-get: ")) << result.err.toStdString();
    }
    // --help succeeds without an address, and its text must list each exit status the other tests
    // check.
    const Run help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* status : {"0 every file", "1 a download failed", "2 the command line",
                               "3 a file does not have", "130 and 143"})
        EXPECT_TRUE(help.out.contains(status)) << status;
}

// -c takes a file of the name without a work file as the beginning of the download; a
// complete one is left alone and nothing is fetched.
TEST_F(VantrelGetOptionsTest, ContinueTakesAnExistingFileAsItsBeginning) {
    // The odd size keeps the end of the file off any power-of-two boundary.
    const qint64 size = 2 * 1024 * 1024 + 3;
    PatternFileServer server(size);
    QDir().mkpath(outDir());
    // Places the first 700000 bytes under the final name with no work file next to them, as an
    // earlier tool would leave it.
    test::writeFile(outFile("c.bin"), server.bytes(0, 700000 - 1));
    const Run part = run({"-c", "-n", "4", server.url("/c.bin")});
    ASSERT_EQ(part.exitCode, 0) << part.err.toStdString();
    EXPECT_TRUE(test::readFile(outFile("c.bin")) == server.bytes(0, size - 1));
    // The first request continues at byte 700000 with an open end instead of starting over.
    EXPECT_EQ(headerValue(server.requests().first(), "Range"), "bytes=700000-");
    for (const QByteArray& request : server.requests())
        EXPECT_FALSE(headerValue(request, "Range").startsWith("bytes=0-"))
            << "the part on the disk was fetched again";

    // Run again: the file is complete, the server says so, nothing more is fetched.
    const int before = server.requests().size();
    // Recorded so the second run can be shown to leave the complete file untouched.
    const QDateTime modified = QFileInfo(outFile("c.bin")).lastModified();
    const Run again = run({"-c", "-n", "4", server.url("/c.bin")});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(again.out.trimmed(), outFile("c.bin").toUtf8());
    EXPECT_EQ(server.requests().size(), before + 1);
    // The only new request starts one past the last byte (bytes=2097155- for this size). The
    // server's answer to that tells the program the file is already whole.
    EXPECT_EQ(headerValue(server.requests().last(), "Range"),
              QByteArray("bytes=") + QByteArray::number(size) + "-");
    EXPECT_EQ(QFileInfo(outFile("c.bin")).lastModified(), modified);
    // No numbered copy beside the finished file either.
    EXPECT_FALSE(QFileInfo::exists(outFile("c(1).bin")));
}

TEST_F(VantrelGetOptionsTest, AChecksumThatDiffersIsNeverReportedAsDone) {
    PatternFileServer server(300000);
    // The expected digest comes from the same pattern bytes the server sends, so the first run
    // must pass.
    const QByteArray sha256 =
        QCryptographicHash::hash(server.bytes(0, 299999), QCryptographicHash::Sha256).toHex();
    const Run good =
        run({"--checksum", "sha-256=" + QString::fromLatin1(sha256), server.url("/g.bin")});
    EXPECT_EQ(good.exitCode, 0) << good.err.toStdString();
    EXPECT_EQ(good.out.trimmed(), outFile("g.bin").toUtf8());

    // The digest of other bytes, so the download is certain not to match it.
    const QByteArray md5 = QCryptographicHash::hash("other", QCryptographicHash::Md5).toHex();
    const Run bad = run({"--checksum", "MD5=" + QString::fromLatin1(md5), server.url("/b.bin")});
    // Status 3 marks a file whose checksum failed, apart from status 1 for a failed download; 2
    // would mean the uppercase label was refused.
    EXPECT_EQ(bad.exitCode, 3);
    EXPECT_TRUE(bad.out.isEmpty()) << "no path of a bad file on standard output";
    EXPECT_TRUE(bad.err.contains("md5 mismatch")) << bad.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(outFile("b.bin")));
    // The bytes are kept, complete, under a .unverified suffix instead of the requested name.
    EXPECT_TRUE(test::readFile(outFile("b.bin.unverified")) == server.bytes(0, 299999));
}

// -i reads the addresses (here from standard input), -j runs them side by side; one that
// fails does not stop the others, and makes the status 1.
TEST_F(VantrelGetOptionsTest, AListOfAddressesRunsSideBySide) {
    PatternFileServer server(500000);
    server.answer = [](const Request& request) -> std::optional<FaultScript> {
        // Only this one address fails, with a 404; the other two are served normally.
        if (request.path == "/missing.bin") return FaultScript().send(HttpReply(404).bytes());
        return {};
    };
    QProcess process;
    // -i - reads the list from standard input, and -j 2 lets two downloads run at once.
    ASSERT_NO_FATAL_FAILURE(launch(process, {"-j", "2", "-i", "-"}));
    // The comment line and the empty line must be skipped: only three lines are addresses.
    process.write((server.url("/a.bin") + "\n# a comment\n\n" + server.url("/missing.bin") + "\n" +
                   server.url("/b.bin") + "\n")
                      .toUtf8());
    // Closing the write side ends standard input, so the program knows the list is complete.
    process.closeWriteChannel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(process.exitCode(), 1);
    QStringList saved =
        QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Sorted because the two parallel downloads may finish in either order.
    saved.sort();
    EXPECT_EQ(saved, QStringList({outFile("a.bin"), outFile("b.bin")}));
    EXPECT_TRUE(process.readAllStandardError().contains("404"));
    EXPECT_TRUE(test::readFile(outFile("b.bin")) == server.bytes(0, 499999));
}

// Without -q each file ends with one summary line; with -q nothing but the path is printed.
TEST_F(VantrelGetOptionsTest, EachFileEndsWithOneLine) {
    // 400000 bytes is 390.625 KiB, which the summary must show as 390.6 KiB.
    PatternFileServer server(400000);
    // Without -q the summary line goes to standard error; standard output still carries only the
    // path.
    quiet = false;
    const Run loud = run({server.url("/l.bin")});
    ASSERT_EQ(loud.exitCode, 0) << loud.err.toStdString();
    EXPECT_EQ(loud.out, outFile("l.bin").toUtf8() + "\n");
    // The multiline option lets ^ and $ match one line inside the whole of standard error.
    EXPECT_TRUE(QString::fromUtf8(loud.err).contains(
        QRegularExpression("^saved .*/l.bin \\(390.6 KiB in [0-9.]+ s, .*/s\\)$",
                           QRegularExpression::MultilineOption)))
        << loud.err.toStdString();
    // Switched back so the next run gets -q again.
    quiet = true;
    const Run silent = run({server.url("/s.bin")});
    EXPECT_EQ(silent.out, outFile("s.bin").toUtf8() + "\n");
    // With -q nothing at all goes to standard error on success.
    EXPECT_TRUE(silent.err.isEmpty()) << silent.err.toStdString();
}

}  // namespace
}  // namespace vantrel
