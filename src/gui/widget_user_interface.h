#pragma once

#include <QPointer>
#include <QWidget>

#include "shell/user_interface.h"

namespace vantrel {

class MainWindow;

// Answers the core's questions with windows. Every dialog is opened without a nested event
// loop; its answer arrives when the user closes it. Windows not built yet (the download
// properties, the file information, the link selection, the FTP browser and the import of
// a partly downloaded file): until then an add goes ahead as prepared, a batch takes the
// pre-selected links, and the others do nothing.
class WidgetUserInterface : public UserInterface {
public:
    void setMainWindow(MainWindow* window) { window_ = window; }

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
    void browseFtpFolder(const QString& address) override;
    void showJobProperties(TDClass& job) override;
    void importIncompleteFile(const QString& path) override;

private:
    QPointer<MainWindow> window_;
    QPointer<QWidget> openDialog_;
};

}  // namespace vantrel
