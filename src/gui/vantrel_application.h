#pragma once

#include <QApplication>

#include "report/exception_reporter.h"

namespace vantrel {

// The desktop program's application object. An exception that reaches the event loop is
// caught where Qt hands an event to its receiver, logged, and offered as a report in one box
// per thread at a time; the program goes on.
class VantrelApplication : public QApplication {
    Q_OBJECT

public:
    VantrelApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    ExceptionReporter& exceptions() { return exceptions_; }

private:
    void offer(const QString& description, const QString& report, quintptr thread);

    ExceptionReporter exceptions_;
};

}  // namespace vantrel
