/*
 * Turns a data folder into its crash folder and installs the crash handler there. CrashReports
 * makes the folder and prunes old reports first, then the folder, the header lines and the log
 * path go to the handler as byte strings.
 */
#include "report/crash_reporting.h"

#include <QFile>

#include "common/program_log.h"
#include "platform/user_folders.h"
#include "report/crash_handler.h"
#include "report/crash_reports.h"
#include "report/report_lines.h"

namespace vantrel::CrashReporting {

QString folderIn(const QString& dataFolder) {
    return UserFolders::withSlash(dataFolder) + QStringLiteral("crash/");
}

bool install(const QString& folder) {
    CrashReports reports(folder);
    // When the folder cannot be made, no handler is installed.
    if (!reports.prepare()) return false;
    const QByteArray path = QFile::encodeName(reports.folder());
    const QByteArray header =
        (ReportLines::programLine() + ReportLines::systemLine() + ReportLines::processorLine())
            .toUtf8();
    const QByteArray log = QFile::encodeName(ProgramLog::path());
    // The three pointers point into the local byte arrays above, which live until this call
    // returns.
    return CrashHandler::install({path.constData(), header.constData(), log.constData()});
}

}  // namespace vantrel::CrashReporting
