// The main window's ways in for links beside Paste of downloads: drops on the window, the
// clipboard monitor's and the drop box's switches, and the import of a file of links.

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QMimeData>
#include <QSignalBlocker>

#include "capture/drop_payload.h"
#include "capture/link_import.h"
#include "common/message_table.h"
#include "common/program_log.h"
#include "common/settings_record.h"
#include "engine/download_job.h"
#include "gui/capture_windows.h"
#include "gui/drop_box.h"
#include "gui/main_actions.h"
#include "gui/main_window.h"
#include "gui/message_box.h"
#include "gui/speed_monitor.h"
#include "shell/app_controller.h"
#include "shell/download_manager.h"
#include "shell/settings_store.h"
#include "shell/text_taker.h"

namespace vantrel {

namespace {

// What a drag offers the window; nothing while dropped addresses are not accepted.
int dropKinds(const QMimeData& data) {
    return CurrentSettings()->AcceptDroppedURLs ? DropPayload::kindsOf(data) : 0;
}

Qt::DropAction dropAction(int kinds) {
    switch (DropPayload{.sourceKind = kinds}.effect()) {
        case DropPayload::Effect::kCopy:
            return Qt::CopyAction;
        case DropPayload::Effect::kLink:
            return Qt::LinkAction;
        case DropPayload::Effect::kNone:
            break;
    }
    return Qt::IgnoreAction;
}

}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const Qt::DropAction effect = dropAction(dropKinds(*event->mimeData()));
    if (effect == Qt::IgnoreAction || event->source() || !capture_) return event->ignore();
    event->setDropAction(effect);
    event->accept();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    const Qt::DropAction effect = dropAction(dropKinds(*event->mimeData()));
    if (effect == Qt::IgnoreAction || event->source() || !capture_) return event->ignore();
    event->setDropAction(effect);
    event->accept();
}

void MainWindow::dragLeaveEvent(QDragLeaveEvent* event) {
    event->accept();
}

void MainWindow::dropEvent(QDropEvent* event) {
    if (!capture_ || dropKinds(*event->mimeData()) == 0) return event->ignore();
    const DropPayload payload = DropPayload::read(*event->mimeData());
    if (payload.sourceKind == 0) return event->ignore();
    event->setDropAction(dropAction(payload.sourceKind));
    event->accept();
    capture_->takeDrop(payload);
}

void MainWindow::useCapture(CaptureWindows& capture) {
    capture_ = &capture;
    ClipboardMonitor& monitor = capture.clipboard();
    connect(&monitor, &ClipboardMonitor::pasteAvailableChanged, actions_->paste,
            &QAction::setEnabled);
    trayDropBox_->setEnabled(true);
    connect(trayDropBox_, &QAction::triggered, &capture, &CaptureWindows::toggleDropBox);
    connect(trayDropBox_, &QAction::triggered, this, &MainWindow::feedDropBox);
}

void MainWindow::syncMonitorChecks() {
    // The drop box and the options change the same settings.
    const std::shared_ptr<const TDataRec> settings = CurrentSettings();
    const std::pair<QAction*, bool> checks[] = {
        {actions_->monitorClipboard, settings->Clipboard},
        {actions_->monitorBrowser, settings->IntegrationTemporaryOff},
        {trayDropBox_, settings->DropBoxType != TdlgDropBox::kNone}};
    for (const auto& [action, on] : checks) {
        const QSignalBlocker quiet(action);
        action->setChecked(on);
    }
}

// The drop box shows the program as it is: its menu's checks and first caption, its start and
// pause buttons, the graph and speed of the monitor, the running downloads in its hint.
void MainWindow::feedDropBox() {
    TdlgDropBox* box = capture_ ? capture_->dropBox() : nullptr;
    if (!box) return;
    connect(box, &TdlgDropBox::startClicked, actions_->startAll, &QAction::trigger,
            Qt::UniqueConnection);
    connect(box, &TdlgDropBox::stopClicked, actions_->stopAll, &QAction::trigger,
            Qt::UniqueConnection);
    const std::shared_ptr<const TDataRec> settings = CurrentSettings();
    box->setState({.programVisible = isVisible() && !isMinimized(),
                   .monitorClipboard = settings->Clipboard,
                   .monitorBrowserClicks = settings->IntegrationTemporaryOff,
                   .acceptDrops = settings->AcceptDroppedURLs,
                   .canStart = actions_->startAll->isEnabled(),
                   .canStop = actions_->stopAll->isEnabled()});

    const DownloadManager& manager = core_.downloads();
    const std::deque<qint64>& columns = manager.speedHistory().columns();
    box->setSpeed(QList<qint64>(columns.begin(), columns.end()), speed_->speedText());
    QList<TdlgDropBox::RunningDownload> running;
    const TPrjItems& jobs = manager.jobs();
    for (int i = 0; i < jobs.Count(); ++i) {
        const TDClass* job = jobs.Get(i);
        if (job->Deleted || job->HTTPWrk <= 0) continue;
        const int percent =
            job->FileLength > 0
                ? int(std::min(job->BytesRead, job->FileLength) * 100 / job->FileLength)
                : -1;
        running.append({job->FName, percent});
    }
    box->setRunningDownloads(running);
}

void MainWindow::dropBoxCommand(int command) {
    switch (command) {
        case TdlgDropBox::kShowProgram:
            return showAndRaise();
        case TdlgDropBox::kOptions:
            return actions_->options->trigger();
        case TdlgDropBox::kAbout:
            return showAbout();
        case TdlgDropBox::kExit:
            return requestExit();
        case TdlgDropBox::kNewDownload:
            return newDownload();
        case TdlgDropBox::kPaste:
            return paste();
        case TdlgDropBox::kToggleBrowserClicks:
            syncMonitorChecks();
            actions_->monitorBrowser->toggle();
            return feedDropBox();
        default:
            WriteProgramLog(QStringLiteral("Drop box command %1 is not the window's").arg(command));
    }
}

void MainWindow::importUrls() {
    auto* dialog =
        new QFileDialog(this, Msg(69), core_.settings().ReadSetting(u"LastURLsImportPath"),
                        Msg(24) + QStringLiteral(" (*)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        SettingsStore& store = core_.settings();
        store.WriteSetting(u"LastURLsImportPath", path);
        // The file's links are read against the address it was saved from.
        QString proposed = store.ReadSetting(u"LastImportURL");
        if (proposed.isEmpty()) proposed = QStringLiteral("http://");
        auto* ask = new QInputDialog(this);
        ask->setAttribute(Qt::WA_DeleteOnClose);
        ask->setWindowTitle(Msg(98));
        ask->setLabelText(Msg(99));
        ask->setTextValue(proposed);
        connect(ask, &QInputDialog::textValueSelected, this,
                [this, path, proposed](const QString& address) {
                    if (address != proposed && address != QLatin1String("http://"))
                        core_.settings().WriteSetting(u"LastImportURL", address);
                    importUrlsFrom(path, address);
                });
        ask->open();
    });
    dialog->open();
}

void MainWindow::importUrlsFrom(const QString& path, const QString& pageAddress) {
    const LinkImport found = LinkImport::fromFile(path, pageAddress);
    if (found.message != 0) {
        BoxRequest request;
        request.text = Msg(found.message);
        request.icon = BoxRequest::Icon::kWarning;
        request.buttons = BoxRequest::Buttons::kOk;
        return ask(std::move(request));
    }
    // Several links are offered with those of the wanted file types chosen.
    core_.textTaker().addLinks(found.links, false, false);
}

}  // namespace vantrel
