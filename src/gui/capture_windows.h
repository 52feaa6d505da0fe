#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "capture/clipboard_monitor.h"

namespace vantrel {

class AppController;
class TdlgDropBox;
struct DropPayload;
struct TDataRec;

// The capture paths of the running program that have windows or the desktop's clipboard:
// the clipboard monitor on the system clipboard, and the drop box. What they take goes to
// the core's add path.
class CaptureWindows : public QObject {
    Q_OBJECT

public:
    explicit CaptureWindows(AppController& core, QObject* parent = nullptr);
    ~CaptureWindows() override;

    // Starts watching the clipboard and shows the drop box when the settings ask for it.
    void start();

    ClipboardMonitor& clipboard() { return *monitor_; }
    TdlgDropBox* dropBox() const;

    // A text the program put on the clipboard itself, not to be offered back.
    void noteOwnCopy(const QString& text);
    // Takes dropped links or text (the drop box's and the main window's drops).
    void takeDrop(const DropPayload& payload);
    // Hides the drop box, or brings it back as it was before it was hidden.
    void toggleDropBox();

    // True while a window of an add waits for the user.
    std::function<bool()> addWindowOpen;
    // What the drop box's menu asks of the main window (show, new, paste, options...).
    std::function<void(int command)> mainWindowCommand;

private:
    class SystemClipboard;

    void dropBoxCommand(int command);
    void showDropBox(int type);
    void hideDropBox();
    void changeSettings(const std::function<void(TDataRec&)>& change);

    AppController& core_;
    std::unique_ptr<SystemClipboard> systemClipboard_;
    std::unique_ptr<ClipboardMonitor> monitor_;
    QPointer<TdlgDropBox> dropBox_;
};

}  // namespace vantrel
