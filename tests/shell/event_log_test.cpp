// The event log: the line as it travels, the bounded list, the filter, the routing through the
// event loop, and the log file beside a download.

#include "shell/event_log.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include "common/message_table.h"
#include "common/settings_record.h"
#include "engine/download_job.h"
#include "engine/job_list.h"
#include "shell/job_log.h"
#include "shell/log_line.h"
#include "shell/log_strings.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

namespace vantrel {
namespace {

TEST(LogLine, TravelsAsCodeKindAndText) {
    const struct {
        int code, kind, direction;
        const char* connection;
        const char* text;
        const char* name;  // as read back
        const char* read;
    } cases[] = {
        {0, 0, 1, "HTTP1", "Connecting", "HTTP1", "Connecting"},
        {79, 54, 1, "HTTP0", "f.zip: error", "HTTP0", "f.zip: error"},
        {78, -1, 1, "FTP3", "", "FTP3", ""},
        {2, 3, 0, " HTTP2 ", "  header: value ", "HTTP2", "header: value"},
        // The countdown's later lines travel without the direction flag.
        {0, 10, 0, "HTTP1", "Wait 3 sec", "HTTP1", "Wait 3 sec"},
    };
    for (const auto& c : cases) {
        const QString line = LogLine::encode(c.code, c.kind, c.direction, c.connection, c.text);
        const LogLine read = LogLine::decode(line);
        EXPECT_EQ(read.code, c.code) << c.text;
        EXPECT_EQ(read.kind, c.kind) << c.text;
        EXPECT_EQ(read.direction, c.direction != 0) << c.text;
        EXPECT_EQ(read.connection, c.name) << c.text;
        EXPECT_EQ(read.text, c.read) << c.text;
    }
    // At most 255 characters travel.
    const QString longLine = LogLine::encode(0, 1, 1, "HTTP1", QString(400, 'x'));
    EXPECT_EQ(longLine.size(), 255);
    EXPECT_EQ(LogLine::decode(longLine).text, QString(255 - 2 - 7, 'x'));
    // A line without ":" has neither a name nor a text.
    const LogLine bare = LogLine::decode(QStringLiteral("0") + QChar(0x80 | '1') + "no colon");
    EXPECT_TRUE(bare.connection.isEmpty() && bare.text.isEmpty());
    EXPECT_EQ(LogLine{.connection = "HTTP12"}.connectionNumber(), 12);
    EXPECT_EQ(LogLine{.connection = "HTTP"}.connectionNumber(), -1);
}

TEST(TLogStrings, KeepsTheNewestLinesUpToItsLimit) {
    TLogStrings lines(3);
    for (int i = 1; i <= 5; ++i)
        lines.append(QString::number(i), i);
    ASSERT_EQ(lines.count(), 3);
    EXPECT_EQ(lines.at(0).text, "3");
    EXPECT_EQ(lines.at(2).text, "5");
    EXPECT_EQ(lines.at(2).code, 5);
    // A bigger limit lets it grow again in order; a smaller one drops the oldest at once.
    lines.setLimit(4);
    lines.append("6", 0);
    EXPECT_EQ(lines.at(0).text, "3");
    EXPECT_EQ(lines.at(3).text, "6");
    lines.setLimit(2);
    ASSERT_EQ(lines.count(), 2);
    EXPECT_EQ(lines.at(0).text, "5");
    lines.clear();
    EXPECT_TRUE(lines.isEmpty());
}

TEST(JobLog, TheFilterKeepsWhatTheJobAsksFor) {
    TDClass job;
    job.ViewMsg = true;
    job.LogKinds = "1110";
    job.LogThreads = "101";
    const struct {
        int kind;
        bool direction;
        const char* connection;
        bool kept;
    } cases[] = {
        {0, true, "HTTP0", true},
        {1, true, "HTTP0", true},
        {53, true, "HTTP0", true},
        {2, true, "HTTP0", true},
        {3, true, "HTTP0", false},
        {54, true, "HTTP0", false},
        {10, true, "HTTP0", false},
        {-1, true, "HTTP0", false},
        {0, false, "HTTP0", false},
        {0, true, "HTTP1", false},
        {0, true, "HTTP2", true},
        // A connection past the end of LogThreads counts as on (it used to read past it).
        {0, true, "HTTP7", true},
        {0, true, "", true},
    };
    for (const auto& c : cases) {
        const LogLine line{.kind = c.kind, .direction = c.direction, .connection = c.connection};
        EXPECT_EQ(JobLog::keeps(job, line), c.kept) << c.kind << " " << c.connection;
    }
    job.ViewMsg = false;
    EXPECT_FALSE(JobLog::keeps(job, LogLine{.kind = 0, .connection = "HTTP0"}));
}

TEST(JobLog, TheMenuCommands) {
    TDClass job;
    job.Threads = 3;
    job.FName = "file.tar.gz";
    JobLog::setPaused(job, true);
    EXPECT_FALSE(job.ViewMsg);
    job.LogThreads.clear();
    JobLog::setPaused(job, false);
    EXPECT_EQ(job.LogThreads, "111");
    JobLog::toggleKind(job, 3);
    EXPECT_EQ(job.LogKinds, "1111");
    JobLog::deselectAllThreads(job);
    EXPECT_EQ(job.LogThreads, "000");
    JobLog::toggleThread(job, 5);
    EXPECT_EQ(job.LogThreads, "000110");
    JobLog::selectAllThreads(job);
    EXPECT_EQ(job.LogThreads, "111");
    EXPECT_EQ(JobLog::proposedSaveName(job), "file");

    JobLog log(10);
    log.lines().append("HTTP0: Connecting", 0);
    log.lines().append("HTTP1: Found it", 0);
    log.lines().append("HTTP1: found again", 0);
    EXPECT_EQ(log.copy({0, 2}), "HTTP0: Connecting\r\nHTTP1: found again\r\n");
    EXPECT_EQ(log.find("FOUND"), 1);
    EXPECT_EQ(log.find("found", 2), 2);
    EXPECT_EQ(log.find("missing"), -1);
    test::TempHome home;
    ASSERT_TRUE(log.save(home.path() + "/saved.log", nullptr));
    EXPECT_EQ(test::readFile(home.path() + "/saved.log"),
              "HTTP0: Connecting\r\nHTTP1: Found it\r\nHTTP1: found again\r\n");
}

class EventLogTest : public ::testing::Test {
protected:
    EventLogTest() : log([this](int id) { return id == job.UniID && listed ? &job : nullptr; }) {
        settings.LogLimit = 100;
        PublishSettings(settings);
        job.UniID = 7;
        job.FFolder = home.path() + "/";
        job.FName = "a.zip";
        job.ViewMsg = true;
        job.LogThreads = "1111";
        log.watch(job);
    }
    ~EventLogTest() override { PublishSettings(TDataRec{}); }

    void line(const QString& connection, int kind, const QString& text, int code = 0) {
        emit job.OnLog(&job, connection, 1, code, kind, text);
    }

    test::TempHome home;
    TDataRec settings;
    TDClass job;
    bool listed = true;
    EventLog log;
};

TEST_F(EventLogTest, LinesArriveThroughTheEventLoopAndFeedTheViews) {
    QSignalSpy added(&log, &EventLog::lineAdded);
    QSignalSpy connections(&log, &EventLog::connectionLineChanged);
    QSignalSpy resume(&log, &EventLog::resumeSupportKnown);
    line("HTTP1", 0, "Connecting");
    // Whoever logs never waits for the log.
    EXPECT_EQ(added.size(), 0);
    line("HTTP1", 1, "10%");
    line("HTTP0", 54, Msg(111));
    line("HTTP1", -1, "");
    QCoreApplication::processEvents();
    EXPECT_EQ(added.size(), 2);  // the summary is a detail line: filtered out by "1110"
    const JobLog& kept = log.of(job);
    EXPECT_EQ(kept.lines().at(0).text, "HTTP1: Connecting");
    EXPECT_EQ(kept.summary(), Msg(111));
    EXPECT_EQ(resume.size(), 1);
    // The connection appeared, changed and ended.
    EXPECT_EQ(connections.size(), 3);
    EXPECT_TRUE(connections.last().at(3).toBool());
    EXPECT_TRUE(kept.connectionLines().isEmpty());
}

TEST_F(EventLogTest, ALineOfAJobThatIsGoneIsDropped) {
    QSignalSpy added(&log, &EventLog::lineAdded);
    line("HTTP1", 0, "Connecting");
    listed = false;
    QCoreApplication::processEvents();
    EXPECT_EQ(added.size(), 0);
}

// The log file took the target's name with the extension ".log": "x.log" appended to the
// finished file itself, "a.zip" and "a.exe" shared one, and a user's "a.log" was written into.
TEST_F(EventLogTest, TheLogFileIsTheTargetsWholeNameWithLog) {
    settings.WriteLogToDisk = true;
    PublishSettings(settings);
    const QString folder = home.path() + "/";
    test::writeFile(folder + "a.log", "the user's own\n");
    test::writeFile(folder + "x.log", "a finished download\n");
    for (const char* name : {"a.zip", "a.exe", "x.log"}) {
        job.FName = name;
        line("HTTP1", 0, QStringLiteral("for ") + name);
        QCoreApplication::processEvents();
    }
    log.flushFiles();
    EXPECT_EQ(test::readFile(folder + "a.zip.log"), "HTTP1: for a.zip\r\n");
    EXPECT_EQ(test::readFile(folder + "a.exe.log"), "HTTP1: for a.exe\r\n");
    EXPECT_EQ(test::readFile(folder + "x.log.log"), "HTTP1: for x.log\r\n");
    EXPECT_EQ(test::readFile(folder + "a.log"), "the user's own\n");
    EXPECT_EQ(test::readFile(folder + "x.log"), "a finished download\n");
}

// The log file lies in the download folder, where others may write: a link at its name is
// refused, not written through.
TEST_F(EventLogTest, ALinkAtTheLogFilesNameIsNotWrittenThrough) {
    settings.WriteLogToDisk = true;
    PublishSettings(settings);
    const QString victim = home.path() + "/victim";
    test::writeFile(victim, "precious\n");
    ASSERT_TRUE(QFile::link(victim, home.path() + "/a.zip.log"));
    QSignalSpy failed(&log, &EventLog::logFileFailed);
    line("HTTP1", 0, "line");
    QCoreApplication::processEvents();
    log.flushFiles();
    ASSERT_TRUE(test::waitUntil([&] { return failed.size() >= 1; }));
    EXPECT_EQ(test::readFile(victim), "precious\n");
}

TEST_F(EventLogTest, AFailingLogFileIsReportedOncePerRun) {
    settings.WriteLogToDisk = true;
    PublishSettings(settings);
    job.FFolder = home.path() + "/missing/";
    QSignalSpy failed(&log, &EventLog::logFileFailed);
    for (int i = 0; i < 3; ++i)
        line("HTTP1", 0, "line");
    QCoreApplication::processEvents();
    log.flushFiles();
    ASSERT_TRUE(test::waitUntil([&] { return failed.size() >= 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().at(1).toString(), home.path() + "/missing/a.zip.log");
    // The lines still reach the list: the download does not care.
    EXPECT_EQ(log.of(job).lines().count(), 3);

    log.startRun(job);
    line("HTTP1", 0, "line");
    QCoreApplication::processEvents();
    log.flushFiles();
    ASSERT_TRUE(test::waitUntil([&] { return failed.size() >= 2; }));
}

}  // namespace
}  // namespace vantrel
