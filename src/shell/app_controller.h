#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

#include "shell/confirmations.h"
#include "shell/end_of_queue.h"

namespace vantrel {

struct TDataRec;
class DownloadManager;
class HandOffReceiver;
class InstanceServer;
class JsonRpcServer;
class SecretStore;
class LinkAdder;
class NetworkDialUpLink;
class Organiser;
class OrganiserSeams;
class PostProcessingHook;
class PowerControl;
class SettingsStore;
class TextTaker;
class UserInterface;
class UserSettings;
struct CommandLine;

// The running instance's core: settings, secrets, the jobs, the add path and the hand-off,
// wired together and brought up in order. A GUI or a headless front end drives it and
// answers its questions through the UserInterface it was given.
class AppController : public QObject {
    Q_OBJECT

public:
    // `power` shuts the machine down when the downloads are done; null: systemd-logind.
    explicit AppController(UserInterface& ui, PowerControl* power = nullptr,
                           QObject* parent = nullptr);
    ~AppController() override;

    // Brings up the program log, the secret store, the settings, the data folder and the
    // download list, lets `recordMainWindow` (a front end with a window) add what its window
    // keeps in the settings, and saves them. False (with the reason) when the settings cannot
    // be read or the data folder cannot be made.
    bool start(const CommandLine& commandLine, QString* error,
               const std::function<void(SettingsStore&)>& recordMainWindow);

    // Writes (or, with the integration off, removes) the user's manifests that let the
    // browsers start the extension's host beside this program.
    void registerBrowserIntegration();

    // Requests from the instance socket go to the hand-off receiver; `headless` is what the
    // instance answers a second start that asks whether it shows windows.
    void serve(InstanceServer& server, bool headless = false);

    // Start-up is over: the queue starts (with AutoContinue or "/start", or `startAll`),
    // payloads that waited are processed, then the program's own command line.
    void becomeReady(const CommandLine& commandLine, bool startAll = false);

    // The orderly end: every job stops as the user stops it, their data reaches the disk,
    // then the list and the settings are saved. `done` gets false when something could not
    // be saved (the reason is in the program log and in `error`).
    void shutDownWhenStopped(std::function<void(bool saved, const QString& error)> done);
    // Saves at once (nothing runs any more, or nothing was started).
    bool shutDown(QString* error);

    // Answers aria2's JSON-RPC on 127.0.0.1:`port` (0: any free port); false with the reason.
    bool serveRpc(quint16 port, QString* error);
    quint16 rpcPort() const;
    // The token RPC clients send, from the secret store; made and stored the first time.
    // Empty (with the reason) when the store cannot keep it.
    static QString rpcToken(SecretStore& secrets, QString* error);

    DownloadManager& downloads() { return *downloads_; }
    HandOffReceiver& handOff() { return *handOff_; }
    Organiser& organiser() { return *organiser_; }
    // The default download folder changed (the category tree's All Projects, or the
    // template's category): new downloads and the settings take it at once.
    void setDefaultFolder(const QString& folder);
    // The options dialog's settings take effect: published, the list converted when the queue
    // mode changed, the active speed mode's limit set, saved (a failure is shown), and the
    // browser integration registered again when its switches changed.
    void applyOptions(const TDataRec& settings, const TDataRec& previous);
    TextTaker& textTaker() { return *textTaker_; }
    LinkAdder& adder() { return *adder_; }
    // The dial-up line the queue waits for (DialUp); a front end with windows shows its dialer.
    NetworkDialUpLink& dialUp() { return *dialUp_; }
    // The settings file, for the windows that keep their layout in it.
    SettingsStore& settings();

    // The clipboard monitor's memory (LastClpUrl): kept in the settings and written at once.
    void storeLastClipboardDigest(const QString& digest);

signals:
    // The settings are read and published; the download list is about to load.
    void settingsLoaded();
    // The program is to end with this exit status (the end of the queue, a set time).
    void quitRequested(int status);

private:
    void closeFor(const EndOfQueue::CloseRequest& request);
    void finishClose(EndOfQueue::Power power, bool quit);
    // Asks the system for the power action, then runs `then`.
    void usePower(EndOfQueue::Power power, std::function<void()> then);
    void bringUpOrganiser(const QString& dataFolder);
    void offerToRecreateSites();

    UserInterface& ui_;
    PowerControl* power_;
    std::unique_ptr<PowerControl> ownPower_;
    Confirmations confirmations_;
    std::unique_ptr<UserSettings> settings_;
    // Before the downloads, which use it until they go.
    std::unique_ptr<NetworkDialUpLink> dialUp_;
    std::unique_ptr<Organiser> organiser_;
    std::unique_ptr<OrganiserSeams> seams_;
    std::unique_ptr<DownloadManager> downloads_;
    std::unique_ptr<LinkAdder> adder_;
    std::unique_ptr<HandOffReceiver> handOff_;
    std::unique_ptr<TextTaker> textTaker_;
    std::unique_ptr<PostProcessingHook> postProcessing_;
    std::unique_ptr<JsonRpcServer> rpc_;
    // What went wrong without stopping the start, shown once the window is up.
    QStringList startupProblems_;
    // Why the site table could not be opened; asked about once the window is up.
    QString sitesProblem_;
    bool closing_ = false;
};

}  // namespace vantrel
