#include "shell/app_controller.h"

#include <QDateTime>
#include <QDir>

#include "common/message_table.h"
#include "common/program_log.h"
#include "common/secret_store.h"
#include "common/settings_record.h"
#include "engine/disk_writer.h"
#include "engine/download_job.h"
#include "organise/category_list.h"
#include "organise/download_history.h"
#include "organise/organiser.h"
#include "organise/site_table.h"
#include "platform/instance_server.h"
#include "platform/user_folders.h"
#include "shell/command_line.h"
#include "shell/download_manager.h"
#include "shell/hand_off_receiver.h"
#include "shell/link_adder.h"
#include "shell/organiser_seams.h"
#include "shell/settings_store.h"
#include "shell/startup_language.h"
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

    LoadStartupLanguage(store);
    bringUpOrganiser(dataFolder);

    // The template takes the defaults for new downloads from the settings just published.
    downloads_ = std::make_unique<DownloadManager>();
    startupProblems_ << downloads_->attachListFile(dataFolder + QStringLiteral("Vantrel.dat"),
                                                   settings_->secrets());
    connect(downloads_.get(), &DownloadManager::jobCompleted, this,
            [this](TDClass* job) { organiser_->history().Complete(*job); });
    seams_ = std::make_unique<OrganiserSeams>(*organiser_, *downloads_, ui_);
    adder_ = std::make_unique<LinkAdder>(*downloads_, store, ui_, *seams_);
    handOff_ = std::make_unique<HandOffReceiver>(*adder_, *downloads_, ui_, *seams_);

    if (recordMainWindow) recordMainWindow(store);
    // After the list: it may have raised MaxID.
    if (!store.SaveSettings(*CurrentSettings(), true)) {
        WriteProgramLog(store.error());
        startupProblems_ << store.error();
    }
    return true;
}

void AppController::setDefaultFolder(const QString& folder) {
    TDataRec record = *CurrentSettings();
    record.DefFolder = UserFolders::withSlash(folder);
    PublishSettings(record);
    if (!settings_->store().WriteSetting(u"DefFolder", record.DefFolder))
        ui_.showMessage(settings_->store().error());
    organiser_->categories().SetDefaultFolder(record.DefFolder);
    downloads_->resetTemplate(record);
}

SettingsStore& AppController::settingsStore() {
    return settings_->store();
}

void AppController::bringUpOrganiser(const QString& dataFolder) {
    organiser_ = std::make_unique<Organiser>(dataFolder, settings_->store(), settings_->secrets());
    QString problem;
    CategoryList& categories = organiser_->categories();
    if (!categories.Load(dataFolder + QStringLiteral("Category.dat"), &problem))
        startupProblems_ << problem;
    categories.SetCurrentID(CurrentSettings()->ViewCurrentCategory);
    connect(&organiser_->history(), &DownloadHistory::problem, this,
            [this](const QString& text) { ui_.showMessage(text); });
    organiser_->history().CutIfDue(QDateTime::currentDateTime());
    if (organiser_->sites().open(&problem) == SiteTable::OpenResult::kDamaged)
        sitesProblem_ = problem.isEmpty() ? QStringLiteral("?") : problem;
}

void AppController::offerToRecreateSites() {
    const QString problem = std::exchange(sitesProblem_, {});
    ui_.askYesNo(QStringLiteral("Site Manager: One or more database files are locked or "
                                "damaged: ") +
                     problem + QStringLiteral("\nDo you want to recreate it?"),
                 [this](bool yes) {
                     QString error;
                     if (yes && !organiser_->sites().recreate(&error)) ui_.showMessage(error);
                 });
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
    if (!sitesProblem_.isEmpty()) offerToRecreateSites();
    handOff_->setReady();
    if (commandLine.takesAddress())
        handOff_->InterpretArgument(commandLine.address(), commandLine.comment(),
                                    commandLine.referer());
}

bool AppController::shutDown(QString* error) {
    if (!settings_) return true;
    TPrjItems& jobs = downloads_->jobs();
    for (int i = 0; i < jobs.Count(); ++i)
        jobs.Get(i)->StopByUser();
    const bool listSaved = downloads_->saveList(error);
    organiser_->history().flush();
    SettingsStore& store = settings_->store();
    if (store.SaveSettings(*CurrentSettings(), true)) return listSaved;
    *error = store.error();
    return false;
}

}  // namespace vantrel
