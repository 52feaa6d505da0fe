#include "gui/widget_user_interface.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QStatusBar>

#include "common/message_table.h"
#include "common/program_log.h"
#include "gui/main_window.h"
#include "gui/site_browser.h"
#include "shell/identity.h"
#include "shell/worker_ftp_listing.h"

namespace vantrel {

void WidgetUserInterface::activateMainWindow() {
    if (!window_) return;
    window_->showNormal();
    window_->raise();
    window_->activateWindow();
}

void WidgetUserInterface::bringAddWindowsToFront() {
    if (!openDialog_) return;
    openDialog_->raise();
    openDialog_->activateWindow();
}

void WidgetUserInterface::showStatus(const QString& text) {
    if (window_) window_->statusBar()->showMessage(text);
}

void WidgetUserInterface::showMessage(const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Information, Identity::productName(), text,
                                QMessageBox::Ok, window_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void WidgetUserInterface::askYesNo(const Question& question,
                                   std::function<void(bool yes, bool remember)> answer) {
    const auto icon = [&question] {
        switch (question.icon) {
            case Question::Icon::kInformation:
                return QMessageBox::Information;
            case Question::Icon::kWarning:
                return QMessageBox::Warning;
            case Question::Icon::kError:
                return QMessageBox::Critical;
            case Question::Icon::kQuestion:
                break;
        }
        return QMessageBox::Question;
    }();
    auto* box = new QMessageBox(icon, Identity::productName(), question.text,
                                QMessageBox::Yes | QMessageBox::No, window_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setDefaultButton(question.defaultYes ? QMessageBox::Yes : QMessageBox::No);
    QObject::connect(box, &QMessageBox::finished, box, [box, answer] {
        answer(box->clickedButton() == box->button(QMessageBox::Yes), false);
    });
    openDialog_ = box;
    box->open();
}

void WidgetUserInterface::askSaveFileName(const QString& proposed,
                                          std::function<void(const QString& path)> answer) {
    auto* dialog = new QFileDialog(window_, Msg(23), proposed);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->selectFile(proposed);
    const QString suffix = QFileInfo(proposed).suffix();
    QStringList filters;
    if (!suffix.isEmpty()) {
        const QMimeType type =
            QMimeDatabase().mimeTypeForFile(proposed, QMimeDatabase::MatchExtension);
        filters << type.comment() + QStringLiteral(" (*.") + suffix + QLatin1Char(')');
    }
    filters << Msg(24) + QStringLiteral(" (*)");
    dialog->setNameFilters(filters);
    // Exactly one answer, whichever way the dialog closes.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [answer, answered](const QString& path) {
                         *answered = true;
                         answer(path);
                     });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [answer, answered] {
        if (!*answered) answer(QString());
    });
    openDialog_ = dialog;
    dialog->open();
}

void WidgetUserInterface::reviewNewDownload(TDClass&, std::function<void(bool add)> answer) {
    answer(true);
}

void WidgetUserInterface::showFileInformation(const PendingLink&, std::function<void()> add) {
    add();
}

void WidgetUserInterface::offerLinks(const QList<OfferedLink>& links,
                                     std::function<void(const QList<PendingLink>& chosen)> answer) {
    auto* window = new TdlgBrowser(window_);
    window->setAttribute(Qt::WA_DeleteOnClose);
    for (const OfferedLink& offered : links)
        window->addLink(offered.link.address, offered.link.comment, offered.preselected);
    QObject::connect(window, &TdlgBrowser::copiedToClipboard, window, [this](const QString& text) {
        if (ownClipboardText_) ownClipboardText_(text);
    });
    QObject::connect(window, &QDialog::finished, window, [window, links, answer](int result) {
        QList<PendingLink> chosen;
        if (result == QDialog::Accepted)
            for (const int row : window->chosenRows())
                chosen << links.value(row).link;
        answer(chosen);
    });
    openDialog_ = window;
    window->open();
}

void WidgetUserInterface::browseFtpFolder(
    const QString& address, std::function<void(const QList<PendingLink>& chosen)> answer) {
    auto* window = new TdlgBrowser(window_);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The connection outlives the window's browser, which stops it as it goes.
    auto source = std::make_shared<WorkerFtpListing>();
    QObject::connect(window, &QObject::destroyed, [source] {});
    QObject::connect(window, &TdlgBrowser::copiedToClipboard, window, [this](const QString& text) {
        if (ownClipboardText_) ownClipboardText_(text);
    });
    QObject::connect(window, &QDialog::finished, window, [window, answer](int result) {
        QList<PendingLink> chosen;
        if (result == QDialog::Accepted)
            for (const QString& file : window->ftpAddressesToAdd())
                chosen.append({file, QString(), QString()});
        answer(chosen);
    });
    window->browseFtp(*source, address);
    window->show();
}

void WidgetUserInterface::showJobProperties(TDClass& job) {
    activateMainWindow();
    if (window_) window_->selectJob(&job);
}

void WidgetUserInterface::importIncompleteFile(const QString& path) {
    WriteProgramLog(QStringLiteral("Import not available for ") + path);
}

}  // namespace vantrel
