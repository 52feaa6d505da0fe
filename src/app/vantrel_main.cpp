// The desktop program: the first start becomes the running instance with its window; a
// later start hands its command line to that instance and exits.

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMessageBox>
#include <QThread>
#include <cstdio>

#include "gui/capture_windows.h"
#include "gui/drop_box.h"
#include "gui/main_window.h"
#include "gui/widget_user_interface.h"
#include "platform/instance_client.h"
#include "platform/instance_protocol.h"
#include "platform/instance_server.h"
#include "platform/termination_signals.h"
#include "platform/user_folders.h"
#include "shell/app_controller.h"
#include "shell/command_line.h"
#include "shell/hand_off_lines.h"
#include "shell/identity.h"

namespace {

using namespace vantrel;

void printError(const QString& text) {
    std::fprintf(stderr, "vantrel: %s\n", qPrintable(text));
}

// The running instance holds its lock from the moment it starts, a moment before it
// listens: a second start that comes just then tries again for a while.
std::optional<int> sendWithRetry(const QString& folder, int kind, const QString& text) {
    const QDeadlineTimer deadline(5000);
    while (true) {
        if (auto answer = InstanceClient::send(folder, kind, text, 2000)) return answer;
        if (deadline.hasExpired()) return std::nullopt;
        QThread::msleep(100);
    }
}

int handOver(const CommandLine& commandLine, const QString& folder) {
    const bool activateOnly = commandLine.arguments.isEmpty();
    const QString payload =
        activateOnly ? QString() : HandOffLines::secondStartPayload(commandLine.arguments);
    const int kind = activateOnly ? InstanceProtocol::kActivate : InstanceProtocol::kProcess;
    if (!sendWithRetry(folder, kind, payload)) {
        printError(QStringLiteral("the running instance does not answer"));
        return 1;
    }
    if (activateOnly) return 0;
    QMessageBox box(QMessageBox::NoIcon, QString(), MaskedPayload(payload), QMessageBox::Ok);
    box.exec();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    TerminationSignals::ignoreFileSizeLimitSignal();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine = CommandLine::parse(arguments, QDir::currentPath());
    if (commandLine.help) {
        std::fputs(qPrintable(CommandLine::helpText(QStringLiteral("vantrel"))), stdout);
        return 0;
    }
    if (commandLine.version) {
        std::printf("%s %s\n", qPrintable(Identity::productName()),
                    qPrintable(Identity::fullVersion()));
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(Identity::productName());
    QApplication::setApplicationVersion(Identity::fullVersion());
    QApplication::setOrganizationName(QStringLiteral("Corvano"));

    QString error;
    const QString folder = UserFolders::privateRuntimeFolder(&error);
    if (folder.isEmpty()) {
        printError(error);
        return 1;
    }
    InstanceServer server;
    switch (server.claim(folder)) {
        case InstanceServer::Claim::kAlreadyRunning:
            return handOver(commandLine, folder);
        case InstanceServer::Claim::kFailed:
            printError(server.error());
            return 1;
        case InstanceServer::Claim::kClaimed:
            break;
    }

    WidgetUserInterface ui;
    AppController core(ui);
    if (!core.start(commandLine, &error, &MainWindow::recordInSettings)) {
        printError(error);
        return 1;
    }
    core.serve(server);
    if (commandLine.registerHandlers || commandLine.writeLanguageFile) {
        // Desktop registration and the source language file come with their own parts of
        // the program; the settings are brought up and saved as those runs do.
        return core.shutDown(&error) ? 0 : (printError(error), 1);
    }

    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &app, &QApplication::quit);

    MainWindow window(core);
    ui.setMainWindow(&window);
    CaptureWindows capture(core);
    capture.addWindowOpen = [&ui] { return ui.addWindowOpen(); };
    capture.mainWindowCommand = [&ui](int command) {
        if (command == TdlgDropBox::kShowProgram) ui.activateMainWindow();
    };
    ui.setOwnClipboardText([&capture](const QString& text) { capture.noteOwnCopy(text); });
    window.show();
    capture.start();
    core.becomeReady(commandLine);
    const int status = app.exec();
    if (!core.shutDown(&error)) {
        printError(error);
        return 1;
    }
    return status;
}
