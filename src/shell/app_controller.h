#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

#include "shell/add_routine_seams.h"

namespace vantrel {

class DownloadManager;
class HandOffReceiver;
class InstanceServer;
class LinkAdder;
class PostProcessingHook;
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
    explicit AppController(UserInterface& ui, QObject* parent = nullptr);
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

    // Requests from the instance socket go to the hand-off receiver.
    void serve(InstanceServer& server);

    // Start-up is over: payloads that waited are processed, then the program's own command
    // line.
    void becomeReady(const CommandLine& commandLine);

    // Stops every job and saves the settings. False (with the reason) when they could not be
    // written.
    bool shutDown(QString* error);

    DownloadManager& downloads() { return *downloads_; }
    HandOffReceiver& handOff() { return *handOff_; }
    TextTaker& textTaker() { return *textTaker_; }

    // The clipboard monitor's memory (LastClpUrl): kept in the settings and written at once.
    void storeLastClipboardDigest(const QString& digest);

private:
    UserInterface& ui_;
    AddRoutineSeams seams_;
    std::unique_ptr<UserSettings> settings_;
    std::unique_ptr<DownloadManager> downloads_;
    std::unique_ptr<LinkAdder> adder_;
    std::unique_ptr<HandOffReceiver> handOff_;
    std::unique_ptr<TextTaker> textTaker_;
    std::unique_ptr<PostProcessingHook> postProcessing_;
    // What went wrong without stopping the start, shown once the window is up.
    QStringList startupProblems_;
};

}  // namespace vantrel
