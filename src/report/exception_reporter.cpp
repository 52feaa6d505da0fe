/*
 * Turns an exception into a report that is offered through a signal. reportCurrentException
 * rethrows the exception in flight to learn its type and message. report logs it and, for each
 * thread until answered() clears it, emits offer with the full report text. The mutex guards the
 * set of threads with an outstanding offer, since reports may come from any thread.
 */
#include "report/exception_reporter.h"

#include <cxxabi.h>

#include <QThread>
#include <cstdlib>
#include <exception>
#include <typeinfo>

#include "common/program_log.h"
#include "report/report_lines.h"

namespace vantrel {

namespace {

QString readableType(const std::type_info& type) {
    int status = -1;
    // __cxa_demangle returns a malloc'd string and sets status to 0 on success. Otherwise the
    // mangled name is used, and freeing a null pointer does nothing.
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && readable ? readable : type.name());
    std::free(readable);
    return name;
}

QString describeCurrentException() {
    try {
        // This rethrows the exception currently being handled, which is only possible while a
        // catch block is active.
        throw;
    } catch (const std::exception& e) {
        return readableType(typeid(e)) + QStringLiteral(": ") + QString::fromLocal8Bit(e.what());
    } catch (...) {
        // For exceptions not derived from std::exception, only the type can be learned, through
        // the C++ ABI.
        const std::type_info* type = abi::__cxa_current_exception_type();
        return type ? readableType(*type) : QStringLiteral("unknown exception");
    }
}

quintptr currentThread() {
    return reinterpret_cast<quintptr>(QThread::currentThreadId());
}

}  // namespace

QString ExceptionReporter::reportText(const QString& description) {
    return QStringLiteral("Exception\n") + ReportLines::programLine() + ReportLines::systemLine() +
           QStringLiteral("Exception: ") + description + QLatin1Char('\n') +
           ReportLines::processorLine() + QStringLiteral("Modules\n") + ReportLines::moduleList() +
           QStringLiteral("Stack\n") + ReportLines::backtraceText();
}

void ExceptionReporter::reportCurrentException() {
    QString description;
    try {
        // If describing the exception throws, the generic text is used, so the report still goes
        // out.
        description = describeCurrentException();
    } catch (...) {
        description = QStringLiteral("unknown exception");
    }
    report(description);
}

void ExceptionReporter::report(const QString& description) {
    // Reporting never throws: whatever goes wrong here is only logged.
    try {
        WriteProgramLog(QStringLiteral("AppCrash: ") + description);
        const quintptr thread = currentThread();
        {
            QMutexLocker lock(&mutex_);
            if (offered_.contains(thread)) return;
            offered_.insert(thread);
        }
        // The signal is emitted after the lock is released. A slot connected directly that calls
        // answered() would otherwise try to lock the mutex it already holds.
        emit offer(description, reportText(description), thread);
    } catch (...) {
        WriteProgramLog(QStringLiteral("Except in AppOnException"));
    }
}

void ExceptionReporter::answered(quintptr thread) {
    QMutexLocker lock(&mutex_);
    offered_.remove(thread);
}

}  // namespace vantrel
