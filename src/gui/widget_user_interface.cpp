/*
 * Turns the core's requests into Qt dialogs and main-window actions, each answering through its
 * callback when the user closes it. Dialogs delete themselves on close. The add dialogs are kept
 * in openDialog_, a QPointer, so addWindowOpen() turns false once the dialog is deleted. With no
 * main window, status texts and messages are dropped and questions get their default answer. Texts
 * that a browser window copies go to the registered callback.
 */
#include "gui/widget_user_interface.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMimeDatabase>
#include <QStatusBar>

#include "common/message_table.h"
#include "common/program_log.h"
#include "common/settings_record.h"
#include "gui/main_window.h"
#include "gui/message_box.h"
#include "gui/site_browser.h"
#include "shell/identity.h"
#include "shell/worker_ftp_listing.h"

namespace vantrel {

void WidgetUserInterface::activateMainWindow() {
    if (window_) window_->showAndRaise();
}

void WidgetUserInterface::bringAddWindowsToFront() {
    // Only the dialog stored last is raised; earlier ones are no longer tracked.
    if (!openDialog_) return;
    openDialog_->raise();
    openDialog_->activateWindow();
}

void WidgetUserInterface::showStatus(const QString& text) {
    // The text goes to panel 0 of the main window's status bar.
    if (window_) window_->statusPanel(0)->setText(text);
}

void WidgetUserInterface::showMessage(const QString& text) {
    BoxRequest request;
    request.text = text;
    request.caption = Identity::productName();
    request.icon = BoxRequest::Icon::kInformation;
    request.buttons = BoxRequest::Buttons::kOk;
    if (window_) window_->boxes().ask(std::move(request));
}

void WidgetUserInterface::askYesNo(const Question& question,
                                   std::function<void(bool yes, bool remember)> answer) {
    // With no window, the question is answered at once with its default, and nothing is
    // remembered.
    if (!window_) return answer(question.defaultYes, false);
    BoxRequest request;
    request.text = question.text;
    request.caption = Identity::productName();
    switch (question.icon) {
        case Question::Icon::kInformation:
            request.icon = BoxRequest::Icon::kInformation;
            break;
        case Question::Icon::kWarning:
            request.icon = BoxRequest::Icon::kWarning;
            break;
        case Question::Icon::kError:
            request.icon = BoxRequest::Icon::kError;
            break;
        case Question::Icon::kQuestion:
            request.icon = BoxRequest::Icon::kQuestion;
            break;
    }
    request.defaultNo = !question.defaultYes;
    // The core has applied a remembered answer already; the box offers to remember this one.
    const auto settings = CurrentSettings();
    // Item 0, and indexes past the settings' list, never offer to remember an answer and set no
    // timeout.
    if (question.item > 0 && question.item < static_cast<int>(settings->cnfArrayItem.size())) {
        request.item = question.item;
        // The text offered for remembering is the list entry without its first character.
        request.rememberable = settings->cnfArrayItem.at(static_cast<size_t>(question.item)).mid(1);
        request.timeout = settings->cnfTimeOut;
    }
    request.answered = [answer](int value, bool remember) {
        // Any result other than kYes, a closed box included, counts as no.
        answer(value == BoxRequest::kYes, remember);
    };
    window_->boxes().ask(std::move(request));
}

void WidgetUserInterface::askSaveFileName(const QString& proposed,
                                          std::function<void(const QString& path)> answer) {
    // The dialog opens in the proposed folder, or in the nearest folder above it that exists.
    QFileInfo target(proposed);
    QDir folder = target.absoluteDir();
    while (!folder.exists() && folder.cdUp()) {
    }
    auto* dialog = new QFileDialog(window_, Msg(23), folder.absolutePath());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // The full path is preselected only when its folder exists; otherwise only the file name is
    // preselected, in the start folder.
    dialog->selectFile(target.absoluteDir().exists() ? proposed : target.fileName());
    // For report.pdf the filters are the MIME database's description of that extension followed by
    // (*.pdf), then the all-files filter. A name with no suffix gets only the all-files filter.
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
    WriteProgramLog(QStringLiteral("Save dialog shown"));
}

void WidgetUserInterface::reviewNewDownload(TDClass&, std::function<void(bool add)> answer) {
    // Every new download is added without a review.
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
        // A rejected window answers with an empty list. A row past the offered links gives a
        // default-constructed link.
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
    // The lambda holds a copy of the shared pointer, so the listing lives until the window is
    // destroyed and the connection is dropped.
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
    // The window is shown modeless and is not kept in openDialog_, so addWindowOpen() does not
    // count it.
    window->show();
}

void WidgetUserInterface::showJobProperties(TDClass& job) {
    activateMainWindow();
    // The main window is brought up first, so the selected job can be seen.
    if (window_) window_->selectJob(&job);
}

void WidgetUserInterface::importIncompleteFile(const QString& path) {
    // The path is only logged; nothing is imported.
    WriteProgramLog(QStringLiteral("Import not available for ") + path);
}

}  // namespace vantrel
