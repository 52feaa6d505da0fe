#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QPlainTextEdit;

namespace vantrel {

// Shows a crash report exactly as it would be mailed, and lets the user send it (through
// their own mail program, which shows the mail again before it goes), save it or discard it.
// The raw stack and the program log may hold passwords, cookies or tokens: they are added only
// when the user ticks them, and the text shown changes with the boxes.
class CrashReportDialog : public QDialog {
    Q_OBJECT

public:
    struct Report {
        QString path;  // the report file; empty for a report that exists only in memory
        QString text;
        QString log;  // the program log's end at the crash; may be empty
    };

    explicit CrashReportDialog(Report report, QWidget* parent = nullptr);

    // Shows the newest report of `folder` that was never offered, once; null when there is
    // none. The dialog deletes itself when closed.
    static CrashReportDialog* offerPending(const QString& folder, QWidget* parent = nullptr);

    // What "Send..." would hand to the mail program now.
    QString mailText() const;

private:
    void refresh();
    void send();
    void saveAs();
    void discard();
    void complain(const QString& text);

    Report report_;
    QPlainTextEdit* view_;
    QCheckBox* rawStack_;
    QCheckBox* log_;
};

}  // namespace vantrel
