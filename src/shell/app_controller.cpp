#include "shell/app_controller.h"

#include <QDateTime>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "capture/browser_registration.h"
#include "common/program_log.h"
#include "common/secret_store.h"
#include "common/settings_record.h"
#include "engine/disk_writer.h"
#include "engine/download_job.h"
#include "platform/instance_server.h"
#include "shell/command_line.h"
#include "shell/download_manager.h"
#include "shell/hand_off_receiver.h"
#include "shell/link_adder.h"
#include "shell/post_processing_hook.h"
#include "shell/settings_store.h"
#include "shell/text_taker.h"
#include "shell/user_interface.h"
#include "shell/user_settings.h"

namespace vantrel {

AppController::AppController(UserInterface& ui, QObject* parent) : QObject(parent), ui_(ui) {}

AppController::~AppController() = default;

bool AppController::start(const CommandLine& commandLine, QString* error,
                          const std::function<void(SettingsStore&)>& recordMainWindow) {
    ProgramLog::configure(
        {.forced = commandLine.forceLog, .toStandardError = commandLine.logToStandardError});
    WriteProgramLog(QStringLiteral("Date is: ") +
                    QDateTime::currentDateTime().toString(Qt::ISODate));
    DiskWriter::shared().setWritingEnabled(!commandLine.noWrite);

    settings_ = std::make_unique<UserSettings>();
    if (!settings_->load({.start = commandLine.start}, error)) return false;
    if (!settings_->problem().isEmpty()) startupProblems_ << settings_->problem();
    SettingsStore& store = settings_->store();
    const QString dataFolder = CurrentSettings()->DataFolder;
    if (!QDir().mkpath(dataFolder)) {
        *error = dataFolder + QStringLiteral(": cannot create the data folder");
        return false;
    }
    WriteProgramLog(QStringLiteral("AppData0: ") + dataFolder);
    WriteProgramLog(QStringLiteral("Secrets: ") + settings_->secrets().description());

    // The template takes the defaults for new downloads from the settings just published.
    downloads_ = std::make_unique<DownloadManager>();
    startupProblems_ << downloads_->attachListFile(dataFolder + QStringLiteral("Vantrel.dat"),
                                                   settings_->secrets());
    adder_ = std::make_unique<LinkAdder>(*downloads_, store, ui_, seams_);
    handOff_ = std::make_unique<HandOffReceiver>(*adder_, *downloads_, ui_, seams_);
    textTaker_ = std::make_unique<TextTaker>(*adder_, *downloads_, ui_);
    postProcessing_ = std::make_unique<PostProcessingHook>(*textTaker_);
    downloads_->setPostProcessor([this](TDClass& job) { return (*postProcessing_)(job); });

    registerBrowserIntegration();

    if (recordMainWindow) recordMainWindow(store);
    // After the list: it may have raised MaxID.
    if (!store.SaveSettings(*CurrentSettings(), true)) {
        WriteProgramLog(store.error());
        startupProblems_ << store.error();
    }
    return true;
}

void AppController::registerBrowserIntegration() {
    const QString host =
        QCoreApplication::applicationDirPath() + QStringLiteral("/vantrel-browser-host");
    if (!QFileInfo::exists(host)) return;
    const auto settings = CurrentSettings();
    for (const QString& problem : BrowserRegistration::registerForUser(
             QDir::homePath(), host, settings->IEUrlCatch || settings->IECntxMenuCatch))
        WriteProgramLog(problem);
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
    if (!startupProblems_.isEmpty()) ui_.showMessage(startupProblems_.join(QLatin1Char('\n')));
    handOff_->setReady();
    if (commandLine.takesAddress())
        handOff_->InterpretArgument(commandLine.address(), commandLine.comment(),
                                    commandLine.referer());
}

void AppController::storeLastClipboardDigest(const QString& digest) {
    TDataRec settings = *CurrentSettings();
    if (settings.LastClpUrl == digest) return;
    settings.LastClpUrl = digest;
    PublishSettings(std::move(settings));
    if (settings_ && !settings_->store().WriteSetting(u"LastClpURL", digest))
        WriteProgramLog(settings_->store().error());
}

bool AppController::shutDown(QString* error) {
    if (!settings_) return true;
    TPrjItems& jobs = downloads_->jobs();
    for (int i = 0; i < jobs.Count(); ++i)
        jobs.Get(i)->StopByUser();
    const bool listSaved = downloads_->saveList(error);
    SettingsStore& store = settings_->store();
    if (store.SaveSettings(*CurrentSettings(), true)) return listSaved;
    *error = store.error();
    return false;
}

}  // namespace vantrel
