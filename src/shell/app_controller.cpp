#include "shell/app_controller.h"

#include <QDateTime>
#include <QDir>

#include "common/program_log.h"
#include "common/secret_store.h"
#include "common/settings_record.h"
#include "engine/disk_writer.h"
#include "engine/download_job.h"
#include "platform/instance_server.h"
#include "platform/user_folders.h"
#include "shell/command_line.h"
#include "shell/download_manager.h"
#include "shell/hand_off_receiver.h"
#include "shell/identity.h"
#include "shell/link_adder.h"
#include "shell/settings_store.h"
#include "shell/user_interface.h"

namespace vantrel {

AppController::AppController(UserInterface& ui, QObject* parent) : QObject(parent), ui_(ui) {}

AppController::~AppController() = default;

bool AppController::start(const CommandLine& commandLine, QString* error) {
    ProgramLog::configure(
        {.forced = commandLine.forceLog, .toStandardError = commandLine.logToStandardError});
    WriteProgramLog(QStringLiteral("Date is: ") +
                    QDateTime::currentDateTime().toString(Qt::ISODate));
    DiskWriter::shared().setWritingEnabled(!commandLine.noWrite);

    // Secrets stay in the default data folder even when the settings move the data folder:
    // the settings cannot be read without them.
    secrets_ = SecretStore::open(UserFolders::defaultDataFolder() + QStringLiteral("secrets"));
    settings_ = std::make_unique<SettingsStore>(UserFolders::settingsFile(),
                                                UserFolders::machineSettingsFiles(), *secrets_);
    if (!settings_->open()) {
        *error = settings_->error();
        return false;
    }
    TDataRec record = settings_->LoadSettings({commandLine.firstArgument(), true});
    if (!settings_->error().isEmpty()) {
        WriteProgramLog(settings_->error());
        startupProblem_ = settings_->error();
    }
    PublishSettings(record);
    if (!QDir().mkpath(record.DataFolder)) {
        *error = record.DataFolder + QStringLiteral(": cannot create the data folder");
        return false;
    }
    WriteProgramLog(QStringLiteral("AppData0: ") + record.DataFolder);
    WriteProgramLog(QStringLiteral("Secrets: ") + secrets_->description());

    downloads_ = std::make_unique<DownloadManager>();
    downloads_->resetTemplate(record);
    const QStringList listProblems =
        downloads_->attachListFile(record.DataFolder + QStringLiteral("Vantrel.dat"), *secrets_);
    if (!listProblems.isEmpty()) startupProblem_ = listProblems.join(QLatin1Char('\n'));
    adder_ = std::make_unique<LinkAdder>(*downloads_, *settings_, ui_, seams_);
    handOff_ = std::make_unique<HandOffReceiver>(*adder_, *downloads_, ui_, seams_);

    // What the main window's creation records: its caption, the one-time column reset and
    // the rows of the two tool bars.
    settings_->file().setValue(IniStore::kGeneral, u"VTCaption", Identity::defaultCaption());
    if (settings_->ReadSetting(u"ToolbarReset1").isEmpty()) {
        settings_->file().removeGroup(u"DFS1/Columns");
        settings_->file().setValue(IniStore::kGeneral, u"ToolbarReset1", QStringLiteral("Done"));
    }
    settings_->file().setValue(u"Size&Pos/Bar0", u"Row", QStringLiteral("0"));
    settings_->file().setValue(u"Size&Pos/Bar1", u"Row", QStringLiteral("1"));
    if (!settings_->SaveSettings(record, true)) {
        WriteProgramLog(settings_->error());
        startupProblem_ = settings_->error();
    }
    return true;
}

void AppController::serve(InstanceServer& server) {
    server.setHandler([this](int kind, const QString& text) {
        return handOff_ ? handOff_->receive(kind, text) : 0;
    });
    connect(&server, &InstanceServer::peerRefused, this, [](unsigned int uid) {
        WriteProgramLog(QStringLiteral("Hand-off refused: the sender runs as user %1").arg(uid));
    });
}

void AppController::becomeReady(const CommandLine& commandLine) {
    // Nothing could be shown before the window was up.
    if (!startupProblem_.isEmpty()) ui_.showMessage(startupProblem_);
    handOff_->setReady();
    const bool onlySwitches =
        commandLine.arguments.isEmpty() || commandLine.start || commandLine.forceLog;
    if (!onlySwitches)
        handOff_->InterpretArgument(commandLine.address(), commandLine.comment(),
                                    commandLine.referer());
}

bool AppController::shutDown(QString* error) {
    if (!settings_) return true;
    TPrjItems& jobs = downloads_->jobs();
    for (int i = 0; i < jobs.Count(); ++i) {
        TDClass* job = jobs.Get(i);
        if (!job->Running()) continue;
        job->StatusKind = JobStatus::kUserStopped;
        job->Stop();
    }
    const bool listSaved = downloads_->saveList(error);
    if (settings_->SaveSettings(*CurrentSettings(), true)) return listSaved;
    *error = settings_->error();
    return false;
}

}  // namespace vantrel
