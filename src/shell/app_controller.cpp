/*
 * Brings up the program's services in a fixed order and ties them together. start() configures the
 * log and disk writing, then loads the settings, makes the data folder and builds the organiser
 * with its seams. It then builds the download manager, then the link adder, hand-off receiver,
 * text taker and post-processing hook, each taking references to what was built before it.
 * Problems that do not stop start-up wait in startupProblems_ and sitesProblem_ until becomeReady
 * can show them. A close request from the end of the queue may ask the user, then stops and saves
 * everything before usePower asks PowerControl to act. serveRpc puts a token-guarded JSON-RPC
 * server in front of the downloads.
 */
#include "shell/app_controller.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>

#include "capture/browser_registration.h"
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
#include "platform/instance_protocol.h"
#include "platform/instance_server.h"
#include "platform/login1_power.h"
#include "platform/user_folders.h"
#include "shell/aria2_rpc.h"
#include "shell/command_line.h"
#include "shell/download_manager.h"
#include "shell/hand_off_receiver.h"
#include "shell/json_rpc_server.h"
#include "shell/link_adder.h"
#include "shell/network_dial_up_link.h"
#include "shell/organiser_seams.h"
#include "shell/post_processing_hook.h"
#include "shell/settings_store.h"
#include "shell/startup_language.h"
#include "shell/text_taker.h"
#include "shell/user_interface.h"
#include "shell/user_settings.h"

namespace vantrel {

AppController::AppController(UserInterface& ui, PowerControl* power, QObject* parent)
    : QObject(parent), ui_(ui), power_(power), confirmations_(&ui) {
    // The dial-up link exists from construction, while downloads_ is made only in start();
    // downloadsRunning therefore checks downloads_ for null and reports nothing running until
    // then.
    dialUp_ = std::make_unique<NetworkDialUpLink>(DialUpQueueLink::Queue{
        .downloadsRunning = [this] { return downloads_ && downloads_->CurrentActivity() > 0; },
        // Downloads that lost the line reconnect through their own retries once it is back.
        .resumeRunning = {},
        .showStatus = [this](const QString& text) { ui_.showStatus(text); },
        .showMessage = [this](const QString& text) { ui_.showMessage(text); },
    });
    // With no PowerControl given, the controller makes a Login1Power and keeps it in ownPower_, so
    // power_ stays valid as long as the controller does.
    if (!power_) {
        ownPower_ = std::make_unique<Login1Power>();
        power_ = ownPower_.get();
    }
}

AppController::~AppController() = default;

bool AppController::start(const CommandLine& commandLine, QString* error,
                          const std::function<void(SettingsStore&)>& recordMainWindow) {
    ProgramLog::configure(
        {.forced = commandLine.forceLog, .toStandardError = commandLine.logToStandardError});
    WriteProgramLog(QStringLiteral("Date is: ") +
                    QDateTime::currentDateTime().toString(Qt::ISODate));
    // With "no write" on the command line, the shared disk writer is switched off before any
    // settings or list are touched.
    DiskWriter::shared().setWritingEnabled(!commandLine.noWrite);

    settings_ = std::make_unique<UserSettings>();
    // A failed load ends start() with the reason in *error; a problem that still lets the settings
    // load is kept for becomeReady.
    if (!settings_->load({.start = commandLine.start}, error)) return false;
    if (!settings_->problem().isEmpty()) startupProblems_ << settings_->problem();
    SettingsStore& store = settings_->store();
    const QString dataFolder = CurrentSettings()->DataFolder;
    // mkpath also succeeds when the folder already exists, so only a folder that cannot be made
    // stops the start.
    if (!QDir().mkpath(dataFolder)) {
        *error = dataFolder + QStringLiteral(": cannot create the data folder");
        return false;
    }
    WriteProgramLog(QStringLiteral("AppData0: ") + dataFolder);
    WriteProgramLog(QStringLiteral("Secrets: ") + settings_->secrets().description());
    // settingsLoaded goes out before the language, the organiser and the download list are set up.
    emit settingsLoaded();

    LoadStartupLanguage(store);
    // Must run before the DownloadManager is made: it creates seams_, which the manager's services
    // and countConnectionsAmong dereference.
    bringUpOrganiser(dataFolder);

    // The template takes the defaults for new downloads from the settings just published.
    downloads_ = std::make_unique<DownloadManager>(DownloadManager::Services{
        .ui = &ui_, .settings = &store, .seams = seams_.get(), .dialUp = dialUp_.get()});
    seams_->countConnectionsAmong(downloads_->jobs());
    connect(downloads_.get(), &DownloadManager::closeRequested, this, &AppController::closeFor);
    // Whatever attachListFile reports is kept for the window, not treated as a reason to fail
    // start().
    startupProblems_ << downloads_->attachListFile(dataFolder + QStringLiteral("Vantrel.dat"),
                                                   settings_->secrets());
    // Only jobs that stopped completed are recorded in the history; other stops leave it
    // unchanged.
    connect(downloads_.get(), &DownloadManager::jobStopped, this, [this](TDClass* job) {
        if (job->Completed) organiser_->history().Complete(*job);
    });
    connect(downloads_.get(), &DownloadManager::dateChanged, this,
            [this](const QDate& date) { organiser_->history().DayTick(date.startOfDay()); });
    // The add path is built in dependency order: LinkAdder first, HandOffReceiver and TextTaker on
    // top of it, then the hook on the text taker, which the manager reaches through a lambda
    // forwarding each job.
    adder_ = std::make_unique<LinkAdder>(*downloads_, store, ui_, *seams_);
    handOff_ = std::make_unique<HandOffReceiver>(*adder_, *downloads_, ui_, *seams_);
    textTaker_ = std::make_unique<TextTaker>(*adder_, *downloads_, ui_);
    postProcessing_ = std::make_unique<PostProcessingHook>(*textTaker_);
    downloads_->setPostProcessor([this](TDClass& job) { return (*postProcessing_)(job); });

    registerBrowserIntegration();

    // A front end without a window passes an empty function, and nothing extra is recorded.
    if (recordMainWindow) recordMainWindow(store);
    // After the list: it may have raised MaxID.
    if (!store.SaveSettings(*CurrentSettings(), true)) {
        // A failed save is logged and shown with the other start-up problems, but start() still
        // succeeds.
        WriteProgramLog(store.error());
        startupProblems_ << store.error();
    }
    return true;
}

void AppController::setDefaultFolder(const QString& folder) {
    // Works on a copy of the published record: the folder gets a trailing slash, is published, its
    // single key is written at once, then categories and the new-download template take the same
    // value.
    TDataRec record = *CurrentSettings();
    record.DefFolder = UserFolders::withSlash(folder);
    PublishSettings(record);
    // A failed write is shown, but the published settings keep the new folder.
    if (!settings_->store().WriteSetting(u"DefFolder", record.DefFolder))
        ui_.showMessage(settings_->store().error());
    organiser_->categories().SetDefaultFolder(record.DefFolder);
    downloads_->resetTemplate(record);
}

void AppController::applyOptions(const TDataRec& settings, const TDataRec& previous) {
    // The list converts between queue positions and priorities with the setting.
    TDataRec published = settings;
    // The published record keeps the old queue mode, so the switch happens only through
    // setUseDownloadQueue, called only when the mode really changed.
    published.UseDownloadQueue = previous.UseDownloadQueue;
    PublishSettings(published);
    if (settings.UseDownloadQueue != previous.UseDownloadQueue)
        downloads_->setUseDownloadQueue(settings.UseDownloadQueue);
    downloads_->setSpeedMode(settings.SpeedMode);

    SettingsStore& store = settings_->store();
    if (!store.SaveSettings(*CurrentSettings(), true)) {
        WriteProgramLog(store.error());
        ui_.showMessage(store.error());
    }
    // The browser manifests are rewritten only when one of the two catch switches changed.
    if (settings.IEUrlCatch != previous.IEUrlCatch ||
        settings.IECntxMenuCatch != previous.IECntxMenuCatch)
        registerBrowserIntegration();
}

void AppController::bringUpOrganiser(const QString& dataFolder) {
    organiser_ = std::make_unique<Organiser>(dataFolder, settings_->store(), settings_->secrets());
    QString problem;
    CategoryList& categories = organiser_->categories();
    // A category file that cannot be loaded becomes a start-up problem, not a failure.
    if (!categories.Load(dataFolder + QStringLiteral("Category.dat"), &problem))
        startupProblems_ << problem;
    categories.SetCurrentID(CurrentSettings()->ViewCurrentCategory);
    connect(&organiser_->history(), &DownloadHistory::problem, this,
            [this](const QString& text) { ui_.showMessage(text); });
    // Old history entries are cut at start-up, measured against the current time.
    organiser_->history().CutIfDue(QDateTime::currentDateTime());
    // Only a damaged site table is remembered; "?" keeps sitesProblem_ non-empty when no reason
    // was given, because becomeReady asks only when it is non-empty.
    if (organiser_->sites().open(&problem) == SiteTable::OpenResult::kDamaged)
        sitesProblem_ = problem.isEmpty() ? QStringLiteral("?") : problem;
    seams_ = std::make_unique<OrganiserSeams>(*organiser_, ui_);
}

void AppController::offerToRecreateSites() {
    // exchange empties sitesProblem_, so the question is asked once.
    const QString problem = std::exchange(sitesProblem_, {});
    confirmations_.ask({.text = QStringLiteral("Site Manager: One or more database files are "
                                               "locked or damaged: ") +
                                problem + QStringLiteral("\nDo you want to recreate it?"),
                        .icon = Question::Icon::kError},
                       [this](bool yes) {
                           QString error;
                           // The table is recreated only on "yes"; a failure to recreate it is
                           // shown.
                           if (yes && !organiser_->sites().recreate(&error)) ui_.showMessage(error);
                       });
}

void AppController::registerBrowserIntegration() {
    const QString host =
        QCoreApplication::applicationDirPath() + QStringLiteral("/vantrel-browser-host");
    // Without the host program beside the executable, the manifests are neither written nor
    // removed.
    if (!QFileInfo::exists(host)) return;
    const auto settings = CurrentSettings();
    // The last argument is true when either catch switch is on; each problem returned is logged,
    // not shown.
    for (const QString& problem : BrowserRegistration::registerForUser(
             QDir::homePath(), host, settings->IEUrlCatch || settings->IECntxMenuCatch))
        WriteProgramLog(problem);
}

SettingsStore& AppController::settings() {
    return settings_->store();
}

void AppController::serve(InstanceServer& server, bool headless) {
    // The headless question is answered here; every other kind goes to the hand-off receiver, or
    // gets 0 while start() has not made it yet.
    server.setHandler([this, headless](int kind, const QString& text) {
        if (kind == InstanceProtocol::kIsHeadless) return headless ? 1 : 0;
        return handOff_ ? handOff_->receive(kind, text) : 0;
    });
    connect(&server, &InstanceServer::peerRefused, this, [](unsigned int uid) {
        WriteProgramLog(QStringLiteral("Hand-off refused: the sender runs as user %1").arg(uid));
    });
}

void AppController::becomeReady(const CommandLine& commandLine, bool startAll) {
    // Nothing could be shown before the window was up.
    if (!startupProblems_.isEmpty()) ui_.showMessage(startupProblems_.join(QLatin1Char('\n')));
    if (!sitesProblem_.isEmpty()) offerToRecreateSites();
    downloads_->start();
    if (startAll) downloads_->startAllowed();
    // The receiver is marked ready before the program's own command-line address is interpreted,
    // so payloads that waited come first.
    handOff_->setReady();
    if (commandLine.takesAddress())
        handOff_->InterpretArgument(commandLine.address(), commandLine.comment(),
                                    commandLine.referer());
}

void AppController::storeLastClipboardDigest(const QString& digest) {
    TDataRec settings = *CurrentSettings();
    // An unchanged digest returns early, skipping both the publish and the write.
    if (settings.LastClpUrl == digest) return;
    settings.LastClpUrl = digest;
    PublishSettings(std::move(settings));
    // Before start() settings_ is null; then only the published record changes.
    if (settings_ && !settings_->store().WriteSetting(u"LastClpURL", digest))
        WriteProgramLog(settings_->store().error());
}

bool AppController::shutDown(QString* error) {
    // Before start() there is nothing to save, which counts as success.
    if (!settings_) return true;
    // Order: event log files, the download list, the history, then the settings.
    downloads_->eventLog().flushFiles();
    const bool listSaved = downloads_->saveList(error);
    organiser_->history().flush();
    SettingsStore& store = settings_->store();
    // False when either save fails; a settings failure overwrites any list error in *error,
    // otherwise the list's reason stays.
    if (store.SaveSettings(*CurrentSettings(), true)) return listSaved;
    *error = store.error();
    return false;
}

void AppController::shutDownWhenStopped(std::function<void(bool, const QString&)> done) {
    if (!settings_) {
        done(true, {});
        return;
    }
    // The saves run only once every job has stopped; `done` is moved into that continuation.
    downloads_->stopAllAndWait([this, done = std::move(done)] {
        QString error;
        const bool saved = shutDown(&error);
        done(saved, error);
    });
}

// --- JSON-RPC -------------------------------------------------------------------------------

QString AppController::rpcToken(SecretStore& secrets, QString* error) {
    const QString key = QStringLiteral("rpc/token");
    // A stored non-empty token is reused, so clients keep theirs across starts.
    if (const std::optional<QString> stored = secrets.read(key); stored && !stored->isEmpty())
        return *stored;
    // 24 random bytes, filled as six 32-bit words; Base64url of 24 bytes is exactly 32 characters,
    // with no padding.
    QByteArray random(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(random.data()),
                                          random.size() / 4);
    const QString token = QString::fromLatin1(
        random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // When the token cannot be stored, the result is empty and serveRpc does not start.
    if (secrets.write(key, token)) return token;
    *error = QStringLiteral("the RPC token cannot be stored in ") + secrets.description();
    return {};
}

bool AppController::serveRpc(quint16 port, QString* error) {
    const QString token = rpcToken(settings_->secrets(), error);
    if (token.isEmpty()) return false;
    // The handler owns the Aria2Rpc through a shared_ptr, so it lives as long as the server keeps
    // the handler.
    auto rpc = std::make_shared<Aria2Rpc>(*downloads_, *adder_, token);
    rpc_ = std::make_unique<JsonRpcServer>([rpc](const QByteArray& body) {
        QJsonParseError parsed{};
        const QJsonDocument request = QJsonDocument::fromJson(body, &parsed);
        // A body that is not JSON gets the -32700 parse error with a null id and never reaches
        // Aria2Rpc.
        if (parsed.error != QJsonParseError::NoError)
            return QJsonDocument(QJsonObject{{"jsonrpc", "2.0"},
                                             {"id", QJsonValue()},
                                             {"error", QJsonObject{{"code", -32700},
                                                                   {"message", "Parse error"}}}})
                .toJson(QJsonDocument::Compact);
        // An array is passed on as a batch; any other parsed document is passed as its object.
        const QJsonValue answer = rpc->handle(request.isArray() ? QJsonValue(request.array())
                                                                : QJsonValue(request.object()));
        // A batch comes back as an array, a single call as an object; both are serialised
        // compactly.
        return answer.isArray() ? QJsonDocument(answer.toArray()).toJson(QJsonDocument::Compact)
                                : QJsonDocument(answer.toObject()).toJson(QJsonDocument::Compact);
    });
    if (rpc_->listen(port)) {
        WriteProgramLog(QStringLiteral("JSON-RPC on 127.0.0.1:%1").arg(rpc_->port()));
        return true;
    }
    *error = QStringLiteral("JSON-RPC on 127.0.0.1:%1: ").arg(port) + rpc_->error();
    // After a failed listen the server is dropped, so rpcPort reports 0.
    rpc_.reset();
    return false;
}

quint16 AppController::rpcPort() const {
    return rpc_ ? rpc_->port() : 0;
}

// --- The end of the queue -------------------------------------------------------------------

void AppController::closeFor(const EndOfQueue::CloseRequest& request) {
    // closing_ is set by finishClose; any later request is ignored.
    if (closing_) return;
    const auto close = [this, request](bool powerAgreed) {
        // A refused power-off question still closes, but with no power action.
        const EndOfQueue::Power power = powerAgreed ? request.power : EndOfQueue::Power::kNone;
        // Without quitting, or at a shutdown exit, the close goes straight on; otherwise Msg(44)
        // asks whether to quit.
        if (!request.quit || request.shutdownExit) return finishClose(power, request.quit);
        confirmations_.ask({.text = Msg(44), .item = 7},
                           [this, power](bool quit) { finishClose(power, quit); });
    };
    // Only power-off is confirmed first, with Msg(19); hibernate and none proceed as if agreed.
    // Power-off with quit and no shutdown exit thus asks two questions.
    if (request.power != EndOfQueue::Power::kPowerOff) return close(true);
    confirmations_.ask({.text = Msg(19), .item = 11, .icon = Question::Icon::kWarning}, close);
}

void AppController::finishClose(EndOfQueue::Power power, bool quit) {
    if (!quit) {
        // Hibernating with the program left running: the state is saved first.
        if (power == EndOfQueue::Power::kNone) return;
        QString error;
        // The state is saved while the program stays up; the power call then gets an empty
        // continuation.
        if (!shutDown(&error)) WriteProgramLog(error);
        usePower(power, [] {});
        return;
    }
    // Set before the asynchronous stop, so a request arriving meanwhile is ignored.
    closing_ = true;
    // Everything stops and reaches the disk before the machine is asked to go down.
    shutDownWhenStopped([this, power](bool saved, const QString& error) {
        if (!saved) WriteProgramLog(error);
        // The exit status, 0 when saved and 1 otherwise, is emitted only after the power call has
        // reported back.
        usePower(power, [this, saved] { emit quitRequested(saved ? 0 : 1); });
    });
}

void AppController::usePower(EndOfQueue::Power power, std::function<void()> then) {
    // An error from the system is logged, and `then` runs in either case.
    const auto report = [then = std::move(then)](const QString& error) {
        if (!error.isEmpty()) WriteProgramLog(QStringLiteral("Shutdown error: ") + error);
        then();
    };
    switch (power) {
        case EndOfQueue::Power::kPowerOff:
            return power_->powerOff(report);
        case EndOfQueue::Power::kHibernate:
            return power_->hibernate(report);
        // No power action: reports no error at once, so `then` still runs.
        case EndOfQueue::Power::kNone:
            return report({});
    }
}

}  // namespace vantrel
