#pragma once

#include <QPointer>
#include <QWidget>

#include "shell/user_interface.h"

namespace vantrel {

class MainWindow;

// Answers the core's questions with windows. Every dialog is opened without a nested event
// loop; its answer arrives when the user closes it. Windows not built yet (the download
// properties, the file information, the FTP browser's connection and the import of a partly
// downloaded file): until then an add goes ahead as prepared, and the others do nothing.
class WidgetUserInterface : public UserInterface {
public:
    void setMainWindow(MainWindow* window) { window_ = window; }
    // Told of every text a window of the program puts on the clipboard itself.
    void setOwnClipboardText(std::function<void(const QString&)> told) {
        ownClipboardText_ = std::move(told);
    }
    // A window of an add (a question, a save dialog, the links offered) waits for the user.
    bool addWindowOpen() const { return !openDialog_.isNull(); }

    void activateMainWindow() override;
    void bringAddWindowsToFront() override;
    void showStatus(const QString& text) override;
    void showMessage(const QString& text) override;
    void askYesNo(const Question& question,
                  std::function<void(bool yes, bool remember)> answer) override;
    void askSaveFileName(const QString& proposed,
                         std::function<void(const QString& path)> answer) override;
    void reviewNewDownload(TDClass& job, std::function<void(bool add)> answer) override;
    void showFileInformation(const PendingLink& link, std::function<void()> add) override;
    void offerLinks(const QList<OfferedLink>& links,
                    std::function<void(const QList<PendingLink>& chosen)> answer) override;
    void browseFtpFolder(const QString& address,
                         std::function<void(const QList<PendingLink>& chosen)> answer) override;
    void showJobProperties(TDClass& job) override;
    void importIncompleteFile(const QString& path) override;

private:
    QPointer<MainWindow> window_;
    QPointer<QWidget> openDialog_;
    std::function<void(const QString&)> ownClipboardText_;
};

}  // namespace vantrel
