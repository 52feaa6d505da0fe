/*
 * Runs one update check from the command line. It loads the user settings, gives the checker an
 * interface that prints to stdout, and turns the checker's finished signal into the exit code. The
 * event loop runs only while the check is still going.
 */
#include "app/check_update_command.h"

#include <QCoreApplication>
#include <QUrl>
#include <cstdio>

#include "common/version.h"
#include "report/update_checker.h"
#include "shell/user_settings.h"

namespace vantrel {

namespace {

void print(FILE* to, const QString& text) {
    std::fputs(qPrintable(text + QLatin1Char('\n')), to);
}

// Prints what a window would show; the question is printed without asking.
class PrintedUpdateUi : public UpdateCheckUi {
public:
    void showCheckStatus(const QString&, std::function<void()>) override {}
    void closeCheckStatus() override {}
    // The question is printed and answered no, so nothing is opened.
    void askOpenNewVersion(const QString& text, std::function<void(bool)> answer) override {
        print(stdout, text);
        answer(false);
    }
    void showUpToDate(const QString& text) override { print(stdout, text); }
    void openPage(const QUrl&) override {}
};

}  // namespace

int runUpdateCheckCommand(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A build without the update check refuses the command at once.
    if (!version::kUpdateCheck) {
        print(stderr, QStringLiteral("vantrel: this build has no update check"));
        return 1;
    }
    UserSettings settings;
    QString error;
    if (!settings.load({}, &error)) {
        print(stderr, QStringLiteral("vantrel: ") + error);
        return 1;
    }
    // The checker reads the last-check day from the settings, and its writer throws the new day
    // away.
    PrintedUpdateUi ui;
    // A command-line run leaves the day of the last check to the program's own checks.
    UpdateChecker checker(ui, {[&settings] { return settings.store().ReadSetting(u"NVLastCheck"); },
                               [](const QString&) {}});
    // Stays 1 unless the check ends in an outcome other than Failed.
    int status = 1;
    QObject::connect(
        &checker, &UpdateChecker::finished, &app, [&status](const TCheckUpdate::Result& result) {
            if (result.outcome == TCheckUpdate::Outcome::Failed) {
                print(stderr, QStringLiteral("vantrel: the update check failed: ") + result.why);
            } else {
                status = 0;
            }
            QCoreApplication::exit(status);
        });
    checker.CheckNow(false);
    // If the check ended inside CheckNow, the handler has already set status. Otherwise exec
    // returns the code given to exit.
    return checker.running() ? app.exec() : status;
}

}  // namespace vantrel
