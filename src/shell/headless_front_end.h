#pragma once

#include <QObject>
#include <cstdio>

#include "shell/user_interface.h"

namespace vantrel {

class AppController;
class TDClass;

// The running instance without windows (vantrel --no-gui): it answers every question
// unattended — a remembered answer, else the default button's — lets every add go ahead as
// prepared, and writes one line to standard error for each event of a download. With
// exit-when-done it asks to end the program once nothing runs and nothing is due: status 0
// when every download it ran completed, else 1.
class HeadlessFrontEnd : public QObject, public UserInterface {
    Q_OBJECT

public:
    explicit HeadlessFrontEnd(std::FILE* out = stderr, QObject* parent = nullptr);

    // Reports the events of `core`'s downloads from now on.
    void attach(AppController& core, bool exitWhenDone);
    // With exit-when-done: checks whether the work is over (after start-up).
    void checkDone();

    void activateMainWindow() override {}
    void bringAddWindowsToFront() override {}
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

signals:
    // Nothing runs or is due any more (exit-when-done): end with this status.
    void done(int status);

private:
    void print(const QString& line);
    void printJob(const TDClass& job, const QString& event);

    std::FILE* out_;
    AppController* core_ = nullptr;
    bool exitWhenDone_ = false;
    bool doneSignalled_ = false;
};

}  // namespace vantrel
