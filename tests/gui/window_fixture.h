#pragma once

#include <QDir>
#include <memory>

#include "common/ole_date.h"
#include "engine/download_job.h"
#include "gui/capture_windows.h"
#include "gui/main_window.h"
#include "gui/second_ticker.h"
#include "gui/widget_user_interface.h"
#include "shell/app_controller.h"
#include "shell/command_line.h"
#include "shell/download_manager.h"
#include "support/scoped_settings.h"
#include "support/temp_home.h"

namespace vantrel::test {

// The program's core and main window with its capture paths in a private home: the settings
// file holds `config`, the downloads go to the home's Downloads folder, nothing is started.
class WindowFixture {
public:
    explicit WindowFixture(const QByteArray& config = {}) {
        QDir().mkpath(downloads());
        writeFile(home.configHome() + "/Corvano/Vantrel.conf",
                  "[General]\nAutoAddMode=0\nUseGetInfoWindow=FALSE\nStartAdded=FALSE\n"
                  "ViewSplashScreen=FALSE\nDefFolder=" +
                      downloads().toUtf8() + "/\n" + config);
        const CommandLine commandLine = CommandLine::parse({}, home.path());
        QString error;
        started = core.start(commandLine, &error, &MainWindow::recordInSettings);
        window = std::make_unique<MainWindow>(core, ticker);
        window->useCapture(capture);
        capture.mainWindowCommand = [this](int command) { window->dropBoxCommand(command); };
        ui.setMainWindow(window.get());
        core.becomeReady(commandLine);
    }

    QString downloads() const { return home.path() + "/Downloads"; }

    // A listed download of `name` with `length` bytes of which `read` arrived.
    TDClass* addJob(const QString& name, qint64 length, qint64 read) {
        TDClass* job = core.downloads().createJob();
        job->FName = name;
        job->FFolder = downloads() + "/";
        job->SetURL("http://files.example.org/pub/" + name);
        job->Comment = "";
        job->FileLength = length;
        job->BytesRead = read;
        job->Added = oleFromDateTime(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
        core.downloads().listJob(job);
        return job;
    }

    TempHome home;
    ScopedSettings settings;
    WidgetUserInterface ui;
    AppController core{ui};
    ManualTicker ticker;
    // Not started: the clipboard is not watched unless a test starts it.
    CaptureWindows capture{core};
    std::unique_ptr<MainWindow> window;
    bool started = false;
};

}  // namespace vantrel::test
