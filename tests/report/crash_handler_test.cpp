// The crash handler in a program that crashes on request: the process still dies of its
// signal, one private report names the signal, the registers and the function that crashed,
// and nothing of the environment gets into it, whatever state the process was in.

#include "report/crash_handler.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>

#include "support/temp_home.h"

extern char** environ;

namespace vantrel {
namespace {

struct Victim {
    int status = 0;
    QByteArray report;
    QString reportPath;
    QStringList reports;
};

const QByteArray kSecret = "secret-from-the-environment-5521";

Victim crash(const QString& scenario, const QString& folder, const QString& log = {}) {
    QDir().mkpath(folder);
    const QByteArray program = CRASH_VICTIM;
    QList<QByteArray> arguments{program, scenario.toUtf8(), folder.toUtf8() + "/"};
    if (!log.isEmpty()) arguments << log.toUtf8();
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    QByteArray secret = "VANTREL_TEST_SECRET=" + kSecret;
    std::vector<char*> envp{secret.data()};
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    envp.push_back(nullptr);

    Victim victim;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return victim;
    waitpid(pid, &victim.status, 0);
    victim.reports = QDir(folder).entryList({"crash-*.txt"}, QDir::Files);
    if (!victim.reports.isEmpty()) {
        victim.reportPath = folder + "/" + victim.reports.first();
        victim.report = test::readFile(victim.reportPath);
    }
    return victim;
}

// The names addr2line gives to the report's frames that lie in the victim's own file.
QStringList victimFunctions(const QByteArray& report) {
    static const QRegularExpression frame(R"(^#(\d+) 0x[0-9a-f]+ (\S+)\+(0x[0-9a-f]+)$)",
                                          QRegularExpression::MultilineOption);
    QStringList functions;
    for (const auto& match : frame.globalMatch(QString::fromUtf8(report))) {
        if (!match.captured(2).endsWith("crash_victim")) continue;
        qulonglong offset = match.captured(3).toULongLong(nullptr, 16);
        // Return addresses point after the call.
        if (match.captured(1).toInt() > 0) --offset;
        QProcess addr2line;
        addr2line.start("addr2line",
                        {"-f", "-C", "-e", match.captured(2), "0x" + QString::number(offset, 16)});
        addr2line.waitForFinished(30000);
        functions << QString::fromUtf8(addr2line.readAllStandardOutput()).section('\n', 0, 0);
    }
    return functions;
}

struct Scenario {
    const char* name;
    int signal;
    const char* function;   // a frame must be in it
    const char* exception;  // the report names it; may be null
};

const Scenario kScenarios[] = {
    {"null-write", SIGSEGV, "writeThroughNull", nullptr},
    {"stack-overflow", SIGSEGV, "recurse", nullptr},
    {"abort", SIGABRT, "abortNow", nullptr},
    {"thread-exception", SIGABRT, nullptr, "std::runtime_error: marker-what"},
    {"two-threads", SIGSEGV, "writeThroughNull", nullptr},
    // The allocator's lock is held: the handler must not allocate (the victim exits 99).
    {"malloc-lock", SIGSEGV, "malloc", nullptr},
};

void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

class CrashHandlerTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(CrashHandlerTest, TheProcessDiesOfItsSignalAndLeavesOneReport) {
    const Scenario& s = GetParam();
    QTemporaryDir folder;
    const QString log = folder.path() + "/vt.log";
    test::writeFile(log, "10:00:00: StartDClass\n");
    const Victim victim = crash(s.name, folder.path() + "/crash", log);

    ASSERT_TRUE(WIFSIGNALED(victim.status)) << "exit status " << WEXITSTATUS(victim.status);
    EXPECT_EQ(WTERMSIG(victim.status), s.signal);
    ASSERT_EQ(victim.reports.size(), 1) << victim.reports.join(", ").toStdString();
    EXPECT_EQ(test::modeOf(victim.reportPath), 0600);

    const QString report = QString::fromUtf8(victim.report);
    EXPECT_TRUE(report.startsWith("Exception\nVictim: 1.0 ")) << report.left(200).toStdString();
    EXPECT_TRUE(report.contains(
        QString("Signal: %1 (%2)").arg(s.signal == SIGSEGV ? "SIGSEGV" : "SIGABRT").arg(s.signal)));
    EXPECT_TRUE(report.contains(QRegularExpression(R"(Process: \d+, thread \d+)")));
    EXPECT_TRUE(report.contains(QRegularExpression(R"(Time: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC)")));
#if defined(__x86_64__)
    EXPECT_TRUE(report.contains(QRegularExpression("RIP=0x[0-9a-f]{16}")));
#endif
    EXPECT_TRUE(report.contains("\nModules\n"));
    EXPECT_TRUE(report.contains(QString("\n") + CrashHandler::kRawStackHeading + "0x"));
    if (s.function) {
        const QStringList functions = victimFunctions(victim.report);
        const QRegularExpression named(QString(R"((^|::)%1($|\())").arg(s.function),
                                       QRegularExpression::MultilineOption);
        EXPECT_TRUE(functions.join('\n').contains(named)) << functions.join(", ").toStdString();
    }
    if (s.exception) {
        EXPECT_TRUE(report.contains(QString("Uncaught exception: ") + s.exception))
            << report.left(600).toStdString();
    }
    EXPECT_FALSE(victim.report.contains(kSecret));

    // The program log's last part lies beside the report, as private as the report.
    QString logCopy = victim.reportPath;
    logCopy.replace(".txt", ".log");
    EXPECT_EQ(test::readFile(logCopy), "10:00:00: StartDClass\n");
    EXPECT_EQ(test::modeOf(logCopy), 0600);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, CrashHandlerTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& param) {
                             return QString(param.param.name).replace('-', '_').toStdString();
                         });

TEST(CrashReportNameTest, NamesTheTimeInUtcAndTheProcess) {
    char name[64];
    CrashHandler::reportName(name, 951827696, 4242);  // 2000-02-29 12:34:56 UTC
    EXPECT_STREQ(name, "crash-20000229-123456-4242.txt");
    CrashHandler::reportName(name, 0, 1);
    EXPECT_STREQ(name, "crash-19700101-000000-1.txt");
}

}  // namespace
}  // namespace vantrel
