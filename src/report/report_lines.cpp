/*
 * Builds the text of crash and exception reports from the program's version, the kernel's uname
 * data, Qt's system and processor information, the loaded modules and the current stack. Each
 * function returns ready-made lines that callers concatenate.
 */
#include "report/report_lines.h"

#include <execinfo.h>
#include <link.h>
#include <sys/utsname.h>

#include <QCoreApplication>
#include <QStringList>
#include <QSysInfo>
#include <QThread>
#include <cstdlib>

#include "common/version.h"

namespace vantrel::ReportLines {

QString title() {
    return QString::fromUtf8(version::kProductName) + QStringLiteral(": ") +
           QString::fromUtf8(version::kFullVersion);
}

QString programLine() {
    return title() + QLatin1Char(' ') + QCoreApplication::applicationFilePath() + QLatin1Char('\n');
}

QString systemLine() {
    struct utsname name {};
    // uname's result is not checked; the zero-initialised struct then gives empty fields.
    uname(&name);
    return QStringLiteral("System : %1 %2, Version: %3, \"%4\"\n")
        .arg(QString::fromUtf8(name.sysname), QSysInfo::prettyProductName(),
             QString::fromUtf8(name.release), QString::fromUtf8(name.version));
}

QString processorLine() {
    return QStringLiteral("Processor= %1 Architecture= %2\n")
        .arg(QThread::idealThreadCount())
        .arg(QSysInfo::currentCpuArchitecture());
}

QString moduleList() {
    QStringList lines;
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* data) {
            // The main program's entry has an empty name, so its path is taken from Qt instead.
            const QString path = info->dlpi_name && *info->dlpi_name
                                     ? QString::fromLocal8Bit(info->dlpi_name)
                                     : QCoreApplication::applicationFilePath();
            static_cast<QStringList*>(data)->append(
                QStringLiteral("0x%1 %2").arg(info->dlpi_addr, 16, 16, QLatin1Char('0')).arg(path));
            return 0;
        },
        &lines);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString backtraceText() {
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    QString text;
    for (int i = 1; i < count; ++i) {  // without this function's own frame
        // Frames are renumbered from 00, so the caller's frame is #00.
        text += QStringLiteral("#%1 ").arg(i - 1, 2, 10, QLatin1Char('0'));
        // When backtrace_symbols returns null, only the raw addresses are printed.
        text += symbols ? QString::fromLocal8Bit(symbols[i])
                        : QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(frames[i]), 0, 16);
        text += QLatin1Char('\n');
    }
    // backtrace_symbols returns one malloc'd block that also holds the strings, so a single free
    // releases all of it.
    std::free(symbols);
    return text;
}

}  // namespace vantrel::ReportLines
