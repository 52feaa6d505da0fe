// The desktop program: the first start becomes the running instance, with its window or,
// with --no-gui, without one; a later start hands its command line to that instance and
// exits.

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QLockFile>
#include <QMessageBox>
#include <QThread>
#include <QTranslator>
#include <cstdio>
#include <optional>

#include "app/check_update_command.h"
#include "common/settings_record.h"
#include "gui/crash_report_dialog.h"
#include "gui/dialer_window.h"
#include "gui/main_window.h"
#include "gui/organise_windows.h"
#include "gui/second_ticker.h"
#include "gui/source_language.h"
#include "gui/splash.h"
#include "gui/theme_icons.h"
#include "gui/vantrel_application.h"
#include "gui/widget_update_ui.h"
#include "gui/widget_user_interface.h"
#include "gui/window_front_end.h"
#include "gui/window_translator.h"
#include "organise/organiser.h"
#include "platform/instance_client.h"
#include "platform/instance_protocol.h"
#include "platform/instance_server.h"
#include "platform/termination_signals.h"
#include "platform/user_folders.h"
#include "report/crash_reporting.h"
#include "report/update_checker.h"
#include "shell/app_controller.h"
#include "shell/command_line.h"
#include "shell/download_manager.h"
#include "shell/hand_off_lines.h"
#include "shell/headless_front_end.h"
#include "shell/history_export_command.h"
#include "shell/identity.h"
#include "shell/network_dial_up_link.h"
#include "shell/settings_store.h"
#include "shell/user_settings.h"

namespace {

using namespace vantrel;

void printError(const QString& text) {
    std::fprintf(stderr, "vantrel: %s\n", qPrintable(text));
}

void nameApplication() {
    QCoreApplication::setApplicationName(Identity::productName());
    QCoreApplication::setApplicationVersion(Identity::fullVersion());
    QCoreApplication::setOrganizationName(QStringLiteral("Corvano"));
}

// A crash from here on leaves a report in the default data folder, until the settings name
// the one in use (reportCrashesToSettingsFolder).
void reportCrashes() {
    CrashReporting::install(CrashReporting::folderIn(UserFolders::defaultDataFolder()));
}

// The report folder of the data folder the settings name, now in use.
QString reportCrashesToSettingsFolder() {
    const QString folder = CrashReporting::folderIn(CurrentSettings()->DataFolder);
    CrashReporting::install(folder);
    return folder;
}

// Whether another process holds the instance lock; asking needs no display.
bool instanceRunning(const QString& folder) {
    QLockFile lock(folder + InstanceProtocol::lockName());
    if (lock.tryLock(0)) return false;
    return lock.error() == QLockFile::LockFailedError;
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

// Hands the command line to the running instance. The text to show the user afterwards
// (empty: nothing, as when the instance runs without windows); nullopt when it did not answer.
std::optional<QString> handOver(const CommandLine& commandLine, const QString& folder) {
    const bool activateOnly = commandLine.arguments.isEmpty();
    const QString payload =
        activateOnly ? QString() : HandOffLines::secondStartPayload(commandLine.arguments);
    const int kind = activateOnly ? InstanceProtocol::kActivate : InstanceProtocol::kProcess;
    if (!sendWithRetry(folder, kind, payload)) {
        printError(QStringLiteral("the running instance does not answer"));
        return std::nullopt;
    }
    if (activateOnly) return QString();
    const bool headless = InstanceClient::send(folder, InstanceProtocol::kIsHeadless, {}) == 1;
    return headless ? QString() : MaskedPayload(payload);
}

void showHandedOver(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok);
    box.exec();
}

// Claims the instance; false when the program is to end (with `status`).
bool claim(InstanceServer& server, const CommandLine& commandLine, const QString& folder,
           bool mayShow, int* status) {
    switch (server.claim(folder)) {
        case InstanceServer::Claim::kClaimed:
            return true;
        case InstanceServer::Claim::kAlreadyRunning: {
            // Another start was a moment faster.
            const std::optional<QString> shown = handOver(commandLine, folder);
            if (shown && mayShow && !shown->isEmpty()) showHandedOver(*shown);
            *status = shown ? 0 : 1;
            return false;
        }
        case InstanceServer::Claim::kFailed:
            break;
    }
    printError(server.error());
    *status = 1;
    return false;
}

// Qt's own texts (standard buttons, file dialogs) in the desktop's language.
void installQtTranslations(QTranslator& translator) {
    if (translator.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&translator);
}

// "/INTL": the English source language file "vt_en.int" in the current folder, made from
// every window of the program; needs no display and no running instance.
int writeSourceLanguage() {
    UserSettings settings;
    QString error;
    if (!settings.load({}, &error)) {
        printError(error);
        return 1;
    }
    Organiser organiser(CurrentSettings()->DataFolder, settings.store(), settings.secrets());
    WindowRegistry registry;
    RegisterOrganiseWindows(registry, organiser, &settings.store());
    const QString path = QDir::current().filePath(QStringLiteral("vt_en.int"));
    if (!WriteSourceLanguage(path, registry, &error)) {
        printError(error);
        return 1;
    }
    std::printf("%s\n", qPrintable(path));
    return 0;
}

int runHeadless(int argc, char** argv, const CommandLine& commandLine, const QString& folder) {
    QCoreApplication app(argc, argv);
    nameApplication();
    reportCrashes();
    InstanceServer server;
    int status = 0;
    if (!claim(server, commandLine, folder, false, &status)) return status;

    HeadlessFrontEnd ui;
    AppController core(ui);
    QString error;
    if (!core.start(commandLine, &error, {})) {
        printError(error);
        return 1;
    }
    // Without windows a crash is only written down: the next start with windows offers it.
    reportCrashesToSettingsFolder();
    core.serve(server, true);
    ui.attach(core, commandLine.exitWhenDone);
    if (commandLine.rpcPort) {
        if (!core.serveRpc(*commandLine.rpcPort, &error)) {
            printError(error);
            return 1;
        }
        std::fprintf(stderr,
                     "vantrel: JSON-RPC on 127.0.0.1:%u (vantrel --rpc-token shows "
                     "the token)\n",
                     core.rpcPort());
    }

    // Asked to end, or done: everything stops, reaches the disk and is saved first.
    int exitStatus = 0;
    bool ending = false;
    const auto end = [&](int wanted) {
        if (ending) return;
        ending = true;
        core.shutDownWhenStopped([&app, &exitStatus, wanted](bool saved, const QString& why) {
            if (!saved) printError(why);
            exitStatus = saved ? wanted : 1;
            app.exit(exitStatus);
        });
    };
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &app, [&end] { end(0); });
    QObject::connect(&ui, &HeadlessFrontEnd::done, &app, end);
    QObject::connect(&core, &AppController::quitRequested, &app,
                     [&app](int wanted) { app.exit(wanted); });

    core.becomeReady(commandLine, true);
    ui.checkDone();
    const int result = app.exec();
    return ending ? exitStatus : result;
}

int runWithWindows(int argc, char** argv, const CommandLine& commandLine, const QString& folder) {
    VantrelApplication app(argc, argv);
    nameApplication();
    reportCrashes();
    QGuiApplication::setDesktopFileName(QStringLiteral("vantrel"));
    QApplication::setWindowIcon(ThemeIcons::application());
    // The window hides into the tray: closing it is not the end of the program.
    QApplication::setQuitOnLastWindowClosed(false);
    ThemeIcons::useFallbackTheme();
    QTranslator qtTexts;
    installQtTranslations(qtTexts);
    TranslateWindowsWhenShown();
    InstanceServer server;
    int status = 0;
    if (!claim(server, commandLine, folder, true, &status)) return status;

    WidgetUserInterface ui;
    AppController core(ui);
    // The splash shows while the download list loads.
    SecondTicker splashTicker;
    StartupSplash splash(splashTicker);
    QObject::connect(&core, &AppController::settingsLoaded, &splash, &StartupSplash::showIfWanted);
    QString error;
    if (!core.start(commandLine, &error, &MainWindow::recordInSettings)) {
        printError(error);
        return 1;
    }
    const QString crashFolder = reportCrashesToSettingsFolder();
    core.serve(server);
    if (commandLine.registerHandlers) {
        // Desktop registration comes with its own part of the program; the settings are
        // brought up and saved as that run does.
        return core.shutDown(&error) ? 0 : (printError(error), 1);
    }

    // The window ended the program (Exit, the session's end, SIGTERM): everything stops and
    // reaches the disk, then it is saved.
    int exitStatus = 0;
    bool ending = false;
    const auto end = [&] {
        if (ending) return;
        ending = true;
        core.shutDownWhenStopped([&app, &exitStatus](bool saved, const QString& why) {
            if (!saved) printError(why);
            exitStatus = saved ? 0 : 1;
            app.exit(exitStatus);
        });
    };
    WindowFrontEnd front(core, ui);
    QObject::connect(&front, &WindowFrontEnd::finished, &app, end);
    QObject::connect(&core, &AppController::quitRequested, &app,
                     [&app](int wanted) { app.exit(wanted); });
    MainWindow& window = front.window();
    // The dialer's window comes and goes as the dialer says; the dialer is made on first use.
    core.dialUp().whenDialerMade([&window](Dialer& dialer) { new DialerWindow(dialer, &window); });
    // The automatic update check (none in a build without it): the queue's minute step asks
    // whether it is due.
    WidgetUpdateUi updateUi(&window);
    SettingsStore& store = core.settings();
    UpdateChecker updates(
        updateUi, {[&store] { return store.ReadSetting(u"NVLastCheck"); },
                   [&store](const QString& day) { store.WriteSetting(u"NVLastCheck", day); }});
    QObject::connect(&core.downloads(), &DownloadManager::updateCheckDue, &updates,
                     [&updates] { updates.minuteStep(QDateTime::currentDateTime()); });
    front.show();
    splash.startUpDone();
    // A crash of the last run is offered once; nothing is sent unless the user says so.
    CrashReportDialog::offerPending(crashFolder, &window);
    core.becomeReady(commandLine);
    const int result = app.exec();
    return ending ? exitStatus : result;
}

// The token of the JSON-RPC interface, for the user to give to a client.
int printRpcToken(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    nameApplication();
    UserSettings settings;
    QString error;
    if (!settings.load({}, &error)) {
        printError(error);
        return 1;
    }
    const QString token = AppController::rpcToken(settings.secrets(), &error);
    if (token.isEmpty()) {
        printError(error);
        return 1;
    }
    std::printf("%s\n", qPrintable(token));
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

    if (commandLine.checkUpdate) return runUpdateCheckCommand(argc, argv);
    if (commandLine.exportHistory) {
        QCoreApplication app(argc, argv);
        nameApplication();
        if (commandLine.exportHistoryPath.isEmpty()) {
            printError(QStringLiteral("--export-history needs the name of the file to write"));
            return 2;
        }
        QString error;
        if (!ExportHistoryCommand(commandLine.exportHistoryPath, &error)) {
            printError(error);
            return 1;
        }
        return 0;
    }
    if (commandLine.writeLanguageFile) {
        // Without a display the windows are made off screen.
        if (qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        nameApplication();
        ThemeIcons::useFallbackTheme();
        return writeSourceLanguage();
    }
    if (commandLine.badOption) {
        printError(QStringLiteral("--rpc takes a port from 1 to 65535"));
        return 2;
    }
    if (commandLine.printRpcToken) return printRpcToken(argc, argv);

    QString error;
    const QString folder = UserFolders::privateRuntimeFolder(&error);
    if (folder.isEmpty()) {
        printError(error);
        return 1;
    }
    // A second start needs no display: it only shows what it handed over, and only to an
    // instance with windows.
    if (instanceRunning(folder)) {
        std::optional<QString> shown;
        {
            QCoreApplication app(argc, argv);
            shown = handOver(commandLine, folder);
        }
        if (!shown) return 1;
        if (shown->isEmpty()) return 0;
        QApplication app(argc, argv);
        showHandedOver(*shown);
        return 0;
    }
    return commandLine.noGui ? runHeadless(argc, argv, commandLine, folder)
                             : runWithWindows(argc, argv, commandLine, folder);
}
