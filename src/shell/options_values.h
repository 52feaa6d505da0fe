#pragma once

#include <QList>
#include <QString>
#include <array>
#include <optional>

#include "common/settings_record.h"

namespace vantrel {

// The pages of the options dialog, in the order of its page tree.
enum class OptionsPage {
    kConnection,
    kSpeed,
    kDialUp,
    kShutdown,
    kStartup,
    kCompletion,
    kHttpProxy,
    kRtspProxy,
    kFtpProxy,
    kIntegration,
    kBrowsers,
    kClipboard,
    kFileTypes,
    kAdvanced,
    kConfirmations,
};

// One entry of "Identify as:": what the list shows and the identification it sends.
struct UserAgentItem {
    QString shown;
    QString identification;
};
// The list as shown: the program's own identification first, then the browsers, then
// "Anonymous" (no identification at all).
const QList<UserAgentItem>& userAgentItems();

// What the proxy pages' "Proxy type" radio buttons store, by button index.
enum class ProxyPage { kHttp, kRtsp, kFtp };
const QList<int>& proxyTypes(ProxyPage page);

// `program` as the first word of "Open the file using a program:" (split as a shell splits
// words): quoted when it holds blanks or quotes.
QString programWord(const QString& program);

// The history periods of "Set download history limit to:", in the list's order (days).
const std::array<int, 6>& historyPeriods();

// The confirmation items the nine boxes of the Confirmations page stand for, in their order.
const std::array<int, 9>& confirmationItems();

// The values of the options pages as the controls hold them: filled from the settings when
// the dialog opens, written back into a settings record when the user applies them.
struct OptionsValues {
    // Connection.
    int minThreadKb = 32;
    int httpTimeOut = 60, ftpTimeOut = 90, pauseBetweenReconnects = 10;
    bool limitRetries = true;
    int retries = 10;
    bool identifyAs = true;  // "Identify as:" (the list) rather than the free text
    int userAgentIndex = 0;  // into userAgentItems()
    QString userAgent;

    // Speed: the four modes' limits in KiB/s, each on or off; the mode shown and made active.
    std::array<int, 4> limitKb{};
    std::array<bool, 4> limitOn{};
    int speedMode = 3;

    // Dial up.
    bool dialUp = false;
    QString dialEntry, dialLogin, dialPassword;
    int dialTries = 10, dialInterval = 10;
    bool externalDialer = false;
    QString externalDial, externalHangUp;

    // Disconnect and exit; times as minutes of the day.
    bool exitWhenDone = false, exitAtEnabled = false;
    int exitAtMinute = 0;
    bool shutdownOnExit = false;
    bool hangUp = false, hangUpAtEnabled = false;
    int hangUpAtMinute = 0;
    bool hibernate = false;

    // Startup.
    enum QueueChoice { kQueuePosition = 0, kPriorityValue = 1, kDoNotStartNext = 2 };
    int maxActive = 3;
    QueueChoice queueChoice = kQueuePosition;
    bool pauseBeforeNext = false;
    int pauseSeconds = 0;
    bool startAdded = true, autoContinue = false, doNotRestart = true;
    int overwriteMode = 2;

    // Completion.
    bool fileTimeFromServer = true, clearCompleted = false;
    bool descriptions = false;
    QString descriptionName;
    bool openComplete = false;
    QString openCommand;

    // Proxies: type as the radio button's index (see proxyTypes).
    struct Proxy {
        int typeIndex = 0;
        QString address, port, user, password;
    };
    std::array<Proxy, 3> proxies;  // by ProxyPage
    bool ntlm = false;
    bool passiveFtp = true;

    // Integration, browsers, clipboard, file types.
    bool autoAdd = true;
    bool addSilently = false;  // "Add to the Projects list" rather than the Save As dialog
    bool addToQueue = true;
    bool browserCatch = true, contextMenu = true, openCancelled = true;
    bool ctrlAltOnly = false;  // catch only clicks with Ctrl+Alt held
    bool fileInfoWindow = true, cookies = true;
    bool clipboard = true;
    bool acceptTypes = true;
    QString acceptingTypes, ignoringTypes;

    // Advanced.
    int doubleClickAction = 0;
    bool sounds = true, toTray = false, splash = true, xMinimises = true;
    int logLimit = 10000;
    int historyIndex = 1;  // into historyPeriods()

    // Confirmations.
    bool autoConfirm = true;
    int confirmSeconds = 30;
    std::array<bool, 9> confirm{};  // by confirmationItems()
    bool confirmationsReset = false;

    bool operator==(const OptionsValues&) const = default;

    // The pages' values for these settings.
    static OptionsValues fromSettings(const TDataRec& settings);
    // Writes the pages' values into `settings`: what is not shown on a page (or is written
    // only while its box is checked) keeps its value.
    void applyTo(TDataRec& settings) const;

    // The text of the file-type box for the chosen list.
    QString& typesShown() { return acceptTypes ? acceptingTypes : ignoringTypes; }

    // "Identify as:" picked `index`: the free-text field takes its identification.
    void pickUserAgent(int index);
    // The confirmations' "Reset": every box checked, the time-out back to 30 seconds, and
    // the remembered answers forgotten when applied.
    void resetConfirmations();
};

// Which controls take input, from the values the pages hold.
struct OptionsEnabling {
    explicit OptionsEnabling(const OptionsValues& values);

    bool retries, userAgentList, userAgentText, speedLimit;
    bool dialFields, externalDialerFields;
    bool exitAt, shutdownOnExit, hibernate, hangUpAt;
    bool pauseTime, descriptionName, openCommand;
    std::array<bool, 3> proxyFields;  // by ProxyPage
    bool ntlm;
    bool addMode, addToQueue, confirmSeconds;
};

// A value the settings cannot do without: the page and field to show the user.
struct OptionsFailure {
    enum Field { kProxyAddress, kProxyPort, kExternalDial };
    OptionsPage page;
    Field field;
};
// The check before applying: a proxy needs its address and port, the external dialer one of
// its command lines.
std::optional<OptionsFailure> checkOptions(const OptionsValues& values);

}  // namespace vantrel
