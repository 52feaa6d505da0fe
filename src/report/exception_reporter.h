#pragma once

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

namespace vantrel {

// Reports an exception that reached the event loop of a thread: the program logs
// "AppCrash" and offers the report to the user, who decides whether it is mailed. While the
// offer made for a thread is in front of the user, further exceptions of that thread are
// logged but not offered again.
class ExceptionReporter : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // From a catch block, in any thread: the exception in flight.
    void reportCurrentException();
    // An exception described as "type: what()".
    void report(const QString& description);
    // The user answered the offer made for `thread`.
    void answered(quintptr thread);

    // The report text: program, system, the exception, processor, modules and the stack.
    static QString reportText(const QString& description);

signals:
    // Connected to the GUI thread, which shows it; `thread` goes back through answered().
    void offer(const QString& description, const QString& report, quintptr thread);

private:
    QMutex mutex_;
    QSet<quintptr> offered_;
};

}  // namespace vantrel
