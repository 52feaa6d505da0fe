#pragma once

#include <QObject>

#include "engine/file_opener.h"
#include "gui/capture_windows.h"
#include "gui/main_window.h"
#include "gui/second_ticker.h"
#include "platform/termination_signals.h"

namespace vantrel {

class AppController;
class WidgetUserInterface;

// The program with windows around a started core: the main window with its ticker, the
// clipboard monitor and the drop box, the desktop's file opener for finished downloads, and the ways the program is told to end (the
// window's Exit, the session's end, SIGTERM/SIGINT/SIGHUP). The caller decides what ending
// means once `finished` arrives.
class WindowFrontEnd : public QObject {
    Q_OBJECT

public:
    WindowFrontEnd(AppController& core, WidgetUserInterface& ui, QObject* parent = nullptr);
    ~WindowFrontEnd() override;

    // Shows the window, or with ToTray and a tray to go to, only the tray icon; then the
    // clipboard is watched and the drop box shows as the settings say.
    void show();

    MainWindow& window() { return window_; }
    CaptureWindows& capture() { return capture_; }

signals:
    // Every download stopped and the window is gone: the program may end.
    void finished();

private:
    AppController& core_;
    WidgetUserInterface& ui_;
    const FileOpener opener_;
    SecondTicker ticker_;
    MainWindow window_;
    CaptureWindows capture_;
    TerminationSignals termination_;
};

}  // namespace vantrel
