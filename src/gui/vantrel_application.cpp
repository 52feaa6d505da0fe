/*
 * Catches any exception thrown while an event is delivered and offers a crash report for it. The
 * ExceptionReporter decides when to offer. offer() shows a window-modal box and calls answered()
 * once the box closes, whatever the answer.
 */
#include "gui/vantrel_application.h"

#include <QMessageBox>
#include <QPushButton>

#include "common/message_table.h"
#include "gui/crash_report_dialog.h"
#include "report/report_lines.h"

namespace vantrel {

VantrelApplication::VantrelApplication(int& argc, char** argv) : QApplication(argc, argv) {
    connect(&exceptions_, &ExceptionReporter::offer, this, &VantrelApplication::offer);
}

bool VantrelApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        exceptions_.reportCurrentException();
        return false;
    }
}

// The box does not wait for its answer: no event loop of its own runs inside the handler.
void VantrelApplication::offer(const QString& description, const QString& report, quintptr thread) {
    auto* box = new QMessageBox(QMessageBox::Critical, ReportLines::title(),
                                description + QStringLiteral("\n\n") + Msg(340),
                                QMessageBox::Yes | QMessageBox::No, activeWindow());
    box->setObjectName(QStringLiteral("ExceptionBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // answered() runs before the Yes check, so the reporter hears of every closing, No and Escape
    // included.
    connect(box, &QMessageBox::finished, this, [this, box, report, thread] {
        exceptions_.answered(thread);
        if (box->clickedButton() != box->button(QMessageBox::Yes)) return;
        // Only the report text is filled in; the other two fields stay empty.
        auto* dialog = new CrashReportDialog({QString(), report, QString()}, activeWindow());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    });
    box->open();
}

}  // namespace vantrel
