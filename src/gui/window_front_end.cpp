/*
 * Builds the front end with windows around the core and wires it up: the file opener for finished
 * downloads, the main window as the UI's window, the capture windows' hooks, and the signals that
 * end the program. The destructor withdraws the opener and the clipboard callback, which both
 * point into this object.
 */
#include "gui/window_front_end.h"

#include <QGuiApplication>
#include <QSessionManager>

#include "common/settings_record.h"
#include "gui/desktop_services.h"
#include "gui/tray_icon.h"
#include "gui/widget_user_interface.h"
#include "shell/app_controller.h"
#include "shell/download_manager.h"

namespace vantrel {

WindowFrontEnd::WindowFrontEnd(AppController& core, WidgetUserInterface& ui, QObject* parent)
    : QObject(parent),
      core_(core),
      ui_(ui),
      // A finished file opens through the desktop, and a file that could run is only shown.
      opener_(&DesktopServices::openFile,
              [](const QString& path) { return DesktopServices::showInFolder(path); }),
      window_(core, ticker_),
      capture_(core) {
    core_.downloads().setFileOpener(&opener_);
    ui.setMainWindow(&window_);
    // The capture windows ask the UI whether an add dialog is open, and send drop box commands to
    // the main window.
    capture_.addWindowOpen = [&ui] { return ui.addWindowOpen(); };
    capture_.mainWindowCommand = [this](int command) { window_.dropBoxCommand(command); };
    ui.setOwnClipboardText([this](const QString& text) { capture_.noteOwnCopy(text); });
    window_.useCapture(capture_);
    connect(&window_, &MainWindow::exitRequested, this, &WindowFrontEnd::finished);
    // Logging out, or told to end: the window closes without asking.
    connect(&termination_, &TerminationSignals::received, &window_, &MainWindow::sessionEnding);
    connect(qGuiApp, &QGuiApplication::commitDataRequest, &window_,
            [this](QSessionManager&) { window_.sessionEnding(); });
}

WindowFrontEnd::~WindowFrontEnd() {
    core_.downloads().setFileOpener(nullptr);
    ui_.setOwnClipboardText({});
}

void WindowFrontEnd::show() {
    // With ToTray set but no tray, the window is shown, so the program is never left without a
    // window.
    if (CurrentSettings()->ToTray && window_.tray().available())
        window_.hide();
    else
        window_.show();
    capture_.start();
}

}  // namespace vantrel
