/*
 * Shows one Report in a dialog, and view_ always holds exactly mailText(): the text
 * CrashMail::compose builds from the report, its log and the two check boxes, rebuilt whenever a
 * box is toggled. Send hands a CrashMail with that text to the mail program and closes only when
 * this succeeds; Save as writes the same text to a file; Discard removes the report file and
 * closes. offerPending takes a folder's pending report and shows it without blocking.
 */
#include "gui/crash_report_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "common/message_table.h"
#include "common/program_log.h"
#include "common/settings_record.h"
#include "platform/atomic_file.h"
#include "report/crash_mail.h"
#include "report/crash_reports.h"
#include "report/report_lines.h"

namespace vantrel {

CrashReportDialog::CrashReportDialog(Report report, QWidget* parent)
    : QDialog(parent),
      report_(std::move(report)),
      view_(new QPlainTextEdit(this)),
      rawStack_(new QCheckBox(tr("Include the raw &stack"), this)),
      log_(new QCheckBox(tr("Include the program &log"), this)) {
    setObjectName(QStringLiteral("CrashReportDialog"));
    setWindowTitle(ReportLines::title() + QStringLiteral(" - ") + tr("Crash report"));

    auto* icon = new QLabel(this);
    icon->setPixmap(style()
                        ->standardIcon(QStyle::SP_MessageBoxWarning)
                        .pixmap(QSize(48, 48), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignTop);
    // A report on disk is from a crash; one in memory from an error the program survived.
    const QString headline = report_.path.isEmpty() ? tr("Vantrel met an unexpected error.")
                                                    : tr("Vantrel stopped unexpectedly.");
    auto* intro = new QLabel(
        QStringLiteral("<b>%1</b><br>").arg(headline) +
            tr("This report tells its developers what happened. Nothing is sent unless you "
               "choose Send: your mail program then shows the mail, and you decide whether it "
               "goes."),
        this);
    intro->setWordWrap(true);
    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(icon);
    top->addWidget(intro, 1);

    view_->setReadOnly(true);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    rawStack_->setToolTip(
        tr("The memory of the crashed thread: it may hold passwords, "
           "cookies or other private data."));
    log_->setToolTip(tr("The program log of that run, with passwords and cookies masked."));
    // Without a log the box is disabled and stays unticked, so compose gets an empty log that is
    // never included.
    log_->setEnabled(!report_.log.isEmpty());
    connect(rawStack_, &QCheckBox::toggled, this, &CrashReportDialog::refresh);
    connect(log_, &QCheckBox::toggled, this, &CrashReportDialog::refresh);

    auto* hint = new QLabel(Msg(354), this);
    hint->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* send = buttons->addButton(tr("S&end..."), QDialogButtonBox::AcceptRole);
    QPushButton* save = buttons->addButton(tr("Save &as..."), QDialogButtonBox::ActionRole);
    QPushButton* discard = buttons->addButton(tr("&Discard"), QDialogButtonBox::DestructiveRole);
    QPushButton* close = buttons->addButton(tr("&Close"), QDialogButtonBox::RejectRole);
    send->setDefault(true);
    // Only a report stored on disk has a file to discard.
    discard->setEnabled(!report_.path.isEmpty());
    connect(send, &QPushButton::clicked, this, &CrashReportDialog::send);
    connect(save, &QPushButton::clicked, this, &CrashReportDialog::saveAs);
    connect(discard, &QPushButton::clicked, this, &CrashReportDialog::discard);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(view_, 1);
    layout->addWidget(rawStack_);
    layout->addWidget(log_);
    layout->addWidget(hint);
    layout->addWidget(buttons);
    resize(720, 560);
    // The text is composed once here, so it shows before any box is toggled.
    refresh();
}

CrashReportDialog* CrashReportDialog::offerPending(const QString& folder, QWidget* parent) {
    CrashReports reports(folder);
    // An empty path means there is no report to offer, and no dialog is made.
    const QString path = reports.takePending();
    if (path.isEmpty()) return nullptr;
    WriteProgramLog(QStringLiteral("Crash report offered: ") + path);
    auto* dialog = new CrashReportDialog(
        {path, CrashReports::read(path), CrashReports::read(CrashReports::logOf(path))}, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // show() returns at once; the returned pointer is only good until the user closes the dialog.
    dialog->show();
    return dialog;
}

QString CrashReportDialog::mailText() const {
    // The text is composed again on each call from the current ticks, so the view, Send and Save
    // as use the same text.
    return CrashMail::compose(report_.text, report_.log, rawStack_->isChecked(), log_->isChecked());
}

void CrashReportDialog::refresh() {
    view_->setPlainText(mailText());
}

void CrashReportDialog::send() {
    // The recipient comes from the settings, and the subject is derived from the report text and
    // the program title.
    const CrashMail mail{CurrentSettings()->CrashReportMailTo,
                         CrashMail::subjectOf(report_.text, ReportLines::title()), mailText()};
    QString error;
    // On failure the reason is logged and shown, and the dialog stays open so the user can try
    // again or save instead.
    if (!mail.handToMailProgram(&error)) {
        WriteProgramLog(QStringLiteral("Crash report not handed over: ") + error);
        complain(error);
        return;
    }
    WriteProgramLog(QStringLiteral("Crash report handed to the mail program"));
    accept();
}

void CrashReportDialog::saveAs() {
    auto* dialog = new QFileDialog(this, tr("Save the crash report"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    dialog->selectFile(QStringLiteral("vantrel-crash-report.txt"));
    // fileSelected fires only when the user accepts a file; the text is written with mode 0600,
    // readable and writable by the owner only.
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        QString error;
        if (!writeFileAtomically(path, mailText().toUtf8(), 0600, &error)) complain(error);
    });
    dialog->open();
}

void CrashReportDialog::discard() {
    // The file is removed before accept(), so the caller sees the same Accepted result as after a
    // send.
    CrashReports::discard(report_.path);
    accept();
}

void CrashReportDialog::complain(const QString& text) {
    // The warning is window-modal over this dialog, takes its title and deletes itself when
    // closed.
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

}  // namespace vantrel
