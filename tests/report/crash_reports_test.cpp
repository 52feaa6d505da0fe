// The crash folder and the mail a report becomes: which report is offered and how often,
// what a mail holds unless the user asks for more, and how it reaches the mail program.

#include "report/crash_reports.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "report/crash_mail.h"
#include "report/exception_reporter.h"
#include "support/scoped_environment.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

namespace vantrel {
namespace {

const QString kReport =
    "Exception\nVictim: 1.0 /usr/bin/victim\nSignal: SIGSEGV (11), code 1\n"
    "Address: 0x00000000deadbeef\nRegisters\nRIP=0x0000000000401000\nStack\n#00 0x401000\n"
    "Modules\n400000-401000 r-xp 00000000 fe:00 1 /usr/bin/victim\n"
    "Raw stack 0x00007ffe00000000 - 0x00007ffe00000010\n"
    "0x00007ffe00000000: 0x7365637265742d31\n";

TEST(CrashReportsTest, OffersTheLatestCrashOnceAndKeepsTen) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/crash/";
    QDir().mkpath(folder);
    for (int i = 0; i < 12; ++i) {
        const QString stem = QString("crash-202401%1-120000-%2").arg(i + 10).arg(100 + i);
        test::writeFile(folder + stem + ".txt", "report " + QByteArray::number(i));
        test::writeFile(folder + stem + ".log", "log");
    }
    CrashReports reports(folder);
    ASSERT_TRUE(reports.prepare());
    EXPECT_EQ(test::modeOf(folder), 0700);
    EXPECT_EQ(QDir(folder).entryList({"*.txt"}, QDir::Files).size(), 10);
    EXPECT_FALSE(QFile::exists(folder + "crash-20240110-120000-100.txt"));
    EXPECT_FALSE(QFile::exists(folder + "crash-20240110-120000-100.log"));

    const QString offered = reports.takePending();
    EXPECT_EQ(offered, folder + "crash-20240121-120000-111.seen.txt");
    EXPECT_EQ(CrashReports::read(offered), "report 11");
    EXPECT_EQ(CrashReports::logOf(offered), folder + "crash-20240121-120000-111.log");
    // Older crashes are not offered at later starts either.
    EXPECT_TRUE(reports.takePending().isEmpty());

    ASSERT_TRUE(CrashReports::discard(offered));
    EXPECT_FALSE(QFile::exists(offered));
    EXPECT_FALSE(QFile::exists(CrashReports::logOf(offered)));
}

TEST(CrashMailTest, TheRawStackAndTheLogGoOnlyWhenTicked) {
    const QString log =
        "10:00:01: GET /private HTTP/1.1\nAuthorization: Basic dXNlcjpzZWNyZXQ=\n"
        "10:00:02: AddUrl ftp://anna:hunter2@ftp.example.org/file.iso\nCookie: sid=42\n"
        "10:00:03: Set-Cookie: token=77\n";

    const QString plain = CrashMail::compose(kReport, log, false, false);
    EXPECT_TRUE(plain.endsWith("/usr/bin/victim\n"));
    EXPECT_FALSE(plain.contains("Raw stack"));
    EXPECT_FALSE(plain.contains("Log attached"));

    const QString all = CrashMail::compose(kReport, log, true, true);
    EXPECT_TRUE(all.startsWith(kReport));
    EXPECT_TRUE(all.contains("(Log attached)\n10:00:01: GET /private"));
    for (const char* secret : {"dXNlcjpzZWNyZXQ=", "hunter2", "sid=42", "token=77"})
        EXPECT_FALSE(all.contains(secret)) << secret;
    EXPECT_TRUE(all.contains("ftp://anna:***@ftp.example.org/file.iso"));

    EXPECT_EQ(CrashMail::subjectOf(kReport, "Vantrel: 0.1.0"),
              "Vantrel: 0.1.0 Exception at 0x00000000deadbeef");
    EXPECT_EQ(CrashMail::subjectOf("Exception: std::bad_alloc", "Vantrel: 0.1.0"),
              "Vantrel: 0.1.0 Exception");
}

TEST(CrashMailTest, OnlyAPlainAddressIsHandedOn) {
    for (const char* good : {"support@vantrel.example", "a.b+c@x.y"})
        EXPECT_TRUE(CrashMail::validAddress(good)) << good;
    for (const char* bad : {"", "--attach=/etc/shadow@x", "a b@c", "mailto:x@y", "x@y,z@w", "x"})
        EXPECT_FALSE(CrashMail::validAddress(bad)) << bad;
}

class MailProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A stand-in for xdg-email that writes down its arguments, one per NUL.
        test::writeFile(home.path() + "/bin/xdg-email",
                        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"" +
                            home.path().toUtf8() + "/arguments\"\n");
        QFile::setPermissions(home.path() + "/bin/xdg-email",
                              QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }

    QStringList arguments() {
        const QString file = home.path() + "/arguments";
        if (!test::waitUntil([&] { return QFile::exists(file) && QFileInfo(file).size() > 0; },
                             20000))
            return {};
        QStringList list = QString::fromUtf8(test::readFile(file)).split(QChar(0));
        list.removeLast();
        return list;
    }

    test::TempHome home;
    test::ScopedEnvironment path{"PATH", home.path().toUtf8() + "/bin:" + qgetenv("PATH")};
};

TEST_F(MailProgramTest, TheMailProgramGetsAnArgumentListNotAShellLine) {
    CrashMail mail{"support@vantrel.example", "Vantrel: 0.1.0 Exception",
                   "Exception: $(touch pwned); \"quoted\" `x`\n"};
    QString error;
    ASSERT_TRUE(mail.handToMailProgram(&error)) << error.toStdString();
    EXPECT_EQ(arguments(), QStringList({"--utf8", "--subject", "Vantrel: 0.1.0 Exception", "--body",
                                        mail.text, "support@vantrel.example"}));
    EXPECT_FALSE(QFile::exists(home.path() + "/pwned"));
}

TEST_F(MailProgramTest, ALongReportIsCutInTheBodyAndAttachedWhole) {
    CrashMail mail{"support@vantrel.example", "s", QString(CrashMail::kBodyLimit + 100, 'x')};
    QString error;
    ASSERT_TRUE(mail.handToMailProgram(&error)) << error.toStdString();
    const QStringList list = arguments();
    ASSERT_EQ(list.size(), 8);
    EXPECT_LT(list[4].size(), CrashMail::kBodyLimit + 100);
    EXPECT_TRUE(list[4].endsWith("the whole report is attached)\n"));
    EXPECT_EQ(list[5], "--attach");
    EXPECT_EQ(test::readFile(list[6]), mail.text.toUtf8());
    EXPECT_EQ(test::modeOf(list[6]), 0600);

    CrashMail bad{"--help@x", "s", "t"};
    EXPECT_FALSE(bad.handToMailProgram(&error));
}

TEST(ExceptionReporterTest, OneOfferPerThreadUntilItIsAnswered) {
    ExceptionReporter reporter;
    QList<quintptr> offers;
    QObject::connect(&reporter, &ExceptionReporter::offer, &reporter,
                     [&](const QString& description, const QString& report, quintptr thread) {
                         EXPECT_EQ(description, "std::runtime_error: first");
                         EXPECT_TRUE(report.contains("Exception: std::runtime_error: first"));
                         EXPECT_TRUE(report.contains("\nModules\n"));
                         offers << thread;
                     });
    auto raise = [&](const char* what) {
        try {
            throw std::runtime_error(what);
        } catch (...) {
            reporter.reportCurrentException();
        }
    };
    raise("first");
    raise("second");  // while the first offer is open
    ASSERT_EQ(offers.size(), 1);
    reporter.answered(offers[0]);
    raise("first");
    EXPECT_EQ(offers.size(), 2);

    // Another thread has an offer of its own; it reaches the receiver's thread.
    QThread other;
    other.start();
    QObject worker;
    worker.moveToThread(&other);
    QMetaObject::invokeMethod(
        &worker, [&] { raise("first"); }, Qt::BlockingQueuedConnection);
    EXPECT_TRUE(test::waitUntil([&] { return offers.size() == 3; }));
    EXPECT_NE(offers[2], offers[0]);
    other.quit();
    other.wait();
}

}  // namespace
}  // namespace vantrel
