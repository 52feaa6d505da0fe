/*
 * Converts between the stored settings record and the values the options pages hold, decides which
 * controls take input, and reports the first value that blocks applying. fromSettings rounds
 * stored values into what the pages show: whole KiB, minutes, seconds, list indices and box
 * states. applyTo first runs fromSettings on the target record and writes a rounded value back
 * only when the page value differs from that baseline. The static tables below map page indices to
 * stored codes, and both directions index them the same way.
 */
#include "shell/options_values.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/version.h"
#include "shell/wall_minute.h"

namespace vantrel {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr int kDefaultMinThreadKb = 32;

// Turns the fraction of an OLE date into seconds of the day: 0.5 gives 43200. A fraction that
// rounds up to 86400 wraps to 0 through the modulo, and fabs makes a negative date count its
// fraction the same way.
int secondsOfDay(double oleTime) {
    const double fraction = std::fabs(oleTime - std::trunc(oleTime));
    return static_cast<int>(std::llround(fraction * kSecondsPerDay)) % 86400;
}

// A mode's limit as stored: bytes per second, negative while switched off. Off with nothing
// kept is "no limit" (-1), never a limit of 1 KiB/s.
int limitBytes(bool on, int kb) {
    // On: 0 KiB is stored as 1024 and 5 KiB as 5120. Off: 5 KiB is kept as -5120, so switching the
    // limit back on restores it.
    if (on) return kb == 0 ? 1024 : kb * 1024;
    return kb == 0 ? -1 : -kb * 1024;
}

// The settings of each proxy page, by ProxyPage.
struct ProxySettings {
    // Pointers to members of TDataRec, so one loop can read or write any proxy page by its index.
    int TDataRec::*type;
    QString TDataRec::*address;
    QString TDataRec::*port;
    QString TDataRec::*user;
    QString TDataRec::*password;
};

const std::array<ProxySettings, 3>& proxySettings() {
    using R = TDataRec;
    // Rows must follow ProxyPage order, because fromSettings and applyTo cast the row number to
    // ProxyPage.
    static const std::array<ProxySettings, 3> settings{{
        {&R::HTTPUseProxy, &R::HTTPProxAddr, &R::HTTPProxPort, &R::HTTPProxUser, &R::HTTPProxPswd},
        {&R::RTSPUseProxy, &R::RTSPProxAddr, &R::RTSPProxPort, &R::RTSPProxUser, &R::RTSPProxPswd},
        {&R::FTPUseProxy, &R::FTPProxAddr, &R::FTPProxPort, &R::FTPProxUser, &R::FTPProxPswd},
    }};
    return settings;
}

}  // namespace

const QList<UserAgentItem>& userAgentItems() {
    // Built once. With major 5 and minor 1, the first entry would show "Product 5.1" and send
    // "Product/5.1", where Product is the program's name.
    static const QList<UserAgentItem> items = [] {
        const QString product = QString::fromUtf8(version::kProductName);
        const QString shortVersion =
            QStringLiteral("%1.%2").arg(version::kMajor).arg(version::kMinor);
        return QList<UserAgentItem>{
            {product + u' ' + shortVersion, product + u'/' + shortVersion},
            {QStringLiteral("Netscape Navigator 3.0"),
             QStringLiteral("Mozilla/3.0Gold (Win95; I)")},
            {QStringLiteral("Netscape Communicator 4.0"),
             QStringLiteral("Mozilla/4.0 [en] (Win95; I)")},
            {QStringLiteral("Netscape Communicator 4.5"),
             QStringLiteral("Mozilla/4.5 [en] (WinNT; I)")},
            {QStringLiteral("Microsoft Internet Explorer 3.0"),
             QStringLiteral("Mozilla/2.0 (compatible; MSIE 3.0A; Windows 95)")},
            {QStringLiteral("Microsoft Internet Explorer 4.0"),
             QStringLiteral("Mozilla/4.0 (compatible; MSIE 4.01; Windows 98)")},
            {QStringLiteral("Microsoft Internet Explorer 5.0"),
             QStringLiteral("Mozilla/4.0 (compatible; MSIE 5.0; Windows 98)")},
            {QStringLiteral("Microsoft Internet Explorer 6.0"),
             QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)")},
            {QStringLiteral("Microsoft Internet Explorer 7.0"),
             QStringLiteral("Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1)")},
            {QStringLiteral("Anonymous"), QString()},
        };
    }();
    return items;
}

const QList<int>& proxyTypes(ProxyPage page) {
    // Each list maps a radio-button index to the stored type code. The position in a list is what
    // the page holds, so the order here fixes which button stores which code.
    static const QList<int> http{0, 1, 2, 4};
    static const QList<int> rtsp{0, 1, 2, 4, 5};
    static const QList<int> ftp{0, 1, 2, 4, 3};
    switch (page) {
        case ProxyPage::kRtsp:
            return rtsp;
        case ProxyPage::kFtp:
            return ftp;
        case ProxyPage::kHttp:
            break;
    }
    return http;
}

QString programWord(const QString& program) {
    static const QString plain = QStringLiteral("/._-+,:=@%");
    // Quotes the word when it is empty, which would otherwise vanish as a word, or when any
    // character is neither a letter, a digit nor one of the plain marks.
    const bool needsQuotes =
        program.isEmpty() || std::any_of(program.begin(), program.end(), [](QChar c) {
            return !c.isLetterOrNumber() && !plain.contains(c);
        });
    if (!needsQuotes) return program;
    QString quoted = program;
    // Each single quote closes the quoted run, adds an escaped quote and reopens the run, so it's
    // becomes 'it'\''s'. A path like /usr/bin/app comes back unchanged.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

const std::array<int, 6>& historyPeriods() {
    static const std::array<int, 6> periods{31, 92, 183, 365, 0, 2147483647};
    return periods;
}

const std::array<int, 9>& confirmationItems() {
    static const std::array<int, 9> items{1, 2, 3, 4, 5, 7, 8, 9, 11};
    return items;
}

OptionsValues OptionsValues::fromSettings(const TDataRec& s) {
    OptionsValues v;
    // A stored size of 0 or less shows as 32. Otherwise the bytes are floored to KiB and clamped
    // to 5..10000, so 2048 bytes shows as 5 and 40000 bytes as 39.
    v.minThreadKb = s.MinHelpSize > 0
                        ? static_cast<int>(std::clamp<qint64>(s.MinHelpSize / 1024, 5, 10000))
                        : kDefaultMinThreadKb;
    v.httpTimeOut = s.HTTPTimeOut;
    v.ftpTimeOut = s.FTPTimeOut;
    v.pauseBetweenReconnects = s.PauseBetweenReconnect;
    // Zero attempts reads as no limit, and retries still carries the stored 0.
    v.limitRetries = s.Attempts != 0;
    v.retries = s.Attempts;

    v.userAgent = s.UserAgent;
    const QList<UserAgentItem>& agents = userAgentItems();
    // Only an exact match with an entry selects the list. Any other text stays in the free-text
    // field with entry 0 selected, and an empty stored text matches Anonymous.
    const auto known = std::find_if(agents.begin(), agents.end(), [&](const UserAgentItem& item) {
        return item.identification == s.UserAgent;
    });
    v.identifyAs = known != agents.end();
    v.userAgentIndex = v.identifyAs ? static_cast<int>(known - agents.begin()) : 0;

    for (size_t i = 0; i < s.spTable.size(); ++i) {
        // The sign carries on or off and the magnitude carries the limit: 5120 shows as on at 5
        // KiB, -5120 as off at 5 KiB, and -1 as off at 0 KiB.
        v.limitOn[i] = s.spTable[i] >= 0;
        v.limitKb[i] = std::abs(s.spTable[i]) / 1024;
    }
    // Clamped because OptionsEnabling indexes limitOn with it.
    v.speedMode = std::clamp(s.SpeedMode, 0, 3);

    v.dialUp = s.DialUp;
    v.dialEntry = s.DialEntryName;
    v.dialLogin = s.DialLogin;
    v.dialPassword = s.DialPassword;
    v.dialTries = s.DialTryes;
    v.dialInterval = s.DialInterval;
    v.externalDialer = s.UseExternalDialer;
    v.externalDial = s.ExtDialerDial;
    v.externalHangUp = s.ExtDialerHangup;

    v.exitWhenDone = s.ExitWhenDone;
    v.exitAtEnabled = s.ExitAtEnabled;
    v.exitAtMinute = minuteOfDay(s.ExitAt);
    v.shutdownOnExit = s.ShutdownOnExit;
    v.hangUp = s.HangUp;
    v.hangUpAtEnabled = s.HangUpAtEnabled;
    v.hangUpAtMinute = minuteOfDay(s.HangUpAt);
    v.hibernate = s.Hibernate;

    v.maxActive = std::max(1, s.MaximumActiveDownloads);
    // StartMostPriority off wins whatever UseDownloadQueue holds. Otherwise UseDownloadQueue
    // chooses queue position over priority value.
    v.queueChoice = !s.StartMostPriority ? kDoNotStartNext
                    : s.UseDownloadQueue ? kQueuePosition
                                         : kPriorityValue;
    v.pauseBeforeNext = s.PauseBeforeNext;
    v.pauseSeconds = secondsOfDay(s.PauseBeforeNextVal);
    v.startAdded = s.StartAdded;
    v.autoContinue = s.AutoContinue;
    v.doNotRestart = s.DoNotRestartFromBeginning;
    v.overwriteMode = std::clamp(s.OverwriteMode, 1, 3);

    v.fileTimeFromServer = s.FileDateTimeFromServer;
    v.clearCompleted = s.Clear;
    v.descriptions = s.Descript;
    v.descriptionName = s.DescrName;
    v.openComplete = s.OpenCompleteFile != 0;
    v.openCommand = s.OpenCommandLine;

    for (size_t i = 0; i < v.proxies.size(); ++i) {
        const ProxySettings& f = proxySettings()[i];
        // indexOf gives -1 for a stored code missing from the page's list, and max turns that into
        // button 0.
        const qsizetype type = proxyTypes(static_cast<ProxyPage>(i)).indexOf(s.*f.type);
        v.proxies[i] = {static_cast<int>(std::max<qsizetype>(type, 0)), s.*f.address, s.*f.port,
                        s.*f.user, s.*f.password};
    }
    v.ntlm = s.UseNTLMAuthentication;
    v.passiveFtp = s.PassiveModeFTP;

    v.autoAdd = s.AutoAdd;
    // Only stored mode 0 reads as silent; any other mode shows the Save As choice.
    v.addSilently = s.AutoAddMode == 0;
    v.addToQueue = s.AddToQueue;
    v.browserCatch = s.IEUrlCatch;
    v.contextMenu = s.IECntxMenuCatch;
    v.openCancelled = s.OpenCancelledLinks;
    v.ctrlAltOnly = !s.IntegrationTemporaryOff;
    v.fileInfoWindow = s.UseGetInfoWindow;
    v.cookies = s.UseIECookies;
    v.clipboard = s.Clipboard;
    v.acceptTypes = s.AcceptFileTypes;
    v.acceptingTypes = s.AcceptingTypes;
    v.ignoringTypes = s.IgnoringTypes;

    v.doubleClickAction = std::clamp<int>(s.DblClickAction, 0, 2);
    v.sounds = s.EnableSounds;
    v.toTray = s.ToTray;
    v.splash = s.ViewSplashScreen;
    v.xMinimises = !s.XCloses;
    v.logLimit = s.LogLimit;
    // A period set by hand shows as the first list entry that keeps at least as much.
    const std::array<int, 6>& periods = historyPeriods();
    const auto period = std::find(periods.begin(), periods.end(), s.HistoryPeriod);
    if (period != periods.end()) {
        v.historyIndex = static_cast<int>(period - periods.begin());
    } else {
        v.historyIndex = 5;
        // Only the first four entries are searched, and a period longer than all of them selects
        // entry 5. A hand-set 50 days selects 92 (index 1), while 400 selects index 5.
        for (int i = 0; i < 4; ++i)
            if (periods[i] >= s.HistoryPeriod) {
                v.historyIndex = i;
                break;
            }
    }

    v.autoConfirm = s.cnfTimeOut != 0;
    // A zero time-out shows the box unchecked, with 30 seconds ready in the field.
    v.confirmSeconds = s.cnfTimeOut != 0 ? s.cnfTimeOut : 30;
    for (size_t i = 0; i < confirmationItems().size(); ++i)
        v.confirm[i] = s.cnfArrayItem[confirmationItems()[i]].startsWith(u'0');
    return v;
}

void OptionsValues::applyTo(TDataRec& s) const {
    // Values the pages show rounded (whole KiB, minutes, seconds) keep their exact stored
    // form unless the user changed what the page shows.
    const OptionsValues shown = fromSettings(s);
    // Stored 40000 bytes show as 39. While the field still reads 39, the 40000 stays; any other
    // value is stored as KiB times 1024.
    if (minThreadKb != shown.minThreadKb) s.MinHelpSize = qint64{minThreadKb} * 1024;
    s.HTTPTimeOut = httpTimeOut;
    s.FTPTimeOut = ftpTimeOut;
    s.PauseBetweenReconnect = pauseBetweenReconnects;
    // Unchecking the limit stores 0 attempts.
    s.Attempts = limitRetries ? retries : 0;
    // An index past the list's end gives an empty identification through QList::value.
    s.UserAgent = identifyAs ? userAgentItems().value(userAgentIndex).identification : userAgent;

    // A limit the user left as it was keeps its exact bytes (the page shows whole KiB).
    for (size_t i = 0; i < s.spTable.size(); ++i) {
        const bool wasOn = s.spTable[i] >= 0;
        const int wasKb = std::abs(s.spTable[i]) / 1024;
        // The bytes are rewritten through limitBytes only when the box or the shown KiB changed.
        if (limitOn[i] != wasOn || limitKb[i] != wasKb)
            s.spTable[i] = limitBytes(limitOn[i], limitKb[i]);
    }
    s.SpeedMode = speedMode;

    s.DialUp = dialUp;
    // While dial-up is off, the dial fields keep their stored values.
    if (dialUp) {
        s.DialEntryName = dialEntry;
        s.DialLogin = dialLogin;
        s.DialPassword = dialPassword;
        s.DialTryes = dialTries;
        s.DialInterval = dialInterval;
    }
    s.UseExternalDialer = externalDialer;
    s.ExtDialerDial = externalDial;
    s.ExtDialerHangup = externalHangUp;

    s.ExitWhenDone = exitWhenDone;
    s.ExitAtEnabled = exitAtEnabled;
    // Minutes are stored as a fraction of a day, so minute 90 becomes 0.0625.
    if (exitAtMinute != shown.exitAtMinute) s.ExitAt = exitAtMinute / 1440.0;
    const OptionsEnabling enabled(*this);
    // Goes by the enabling rules, so a checked box under a disabled control is stored as off.
    s.ShutdownOnExit = shutdownOnExit && enabled.shutdownOnExit;
    s.HangUp = hangUp;
    s.HangUpAtEnabled = hangUpAtEnabled;
    if (hangUpAtMinute != shown.hangUpAtMinute) s.HangUpAt = hangUpAtMinute / 1440.0;
    s.Hibernate = hibernate && enabled.hibernate;

    s.MaximumActiveDownloads = maxActive;
    // "Do not start next Project" keeps whichever order the list was in.
    s.StartMostPriority = queueChoice != kDoNotStartNext;
    if (queueChoice != kDoNotStartNext) s.UseDownloadQueue = queueChoice == kQueuePosition;
    s.PauseBeforeNext = pauseBeforeNext;
    // Seconds become a fraction of a day, so 43200 gives 0.5. While the box is off, the stored
    // pause is left alone.
    if (pauseBeforeNext && pauseSeconds != shown.pauseSeconds)
        s.PauseBeforeNextVal = pauseSeconds / kSecondsPerDay;
    s.StartAdded = startAdded;
    s.AutoContinue = autoContinue;
    s.DoNotRestartFromBeginning = doNotRestart;
    s.OverwriteMode = overwriteMode;

    s.FileDateTimeFromServer = fileTimeFromServer;
    s.Clear = clearCompleted;
    s.Descript = descriptions;
    s.DescrName = descriptionName;
    // Stored as 2 when on. fromSettings reads any nonzero value as on.
    s.OpenCompleteFile = openComplete ? 2 : 0;
    if (openComplete) s.OpenCommandLine = openCommand;

    for (size_t i = 0; i < proxies.size(); ++i) {
        const ProxySettings& f = proxySettings()[i];
        const Proxy& proxy = proxies[i];
        // QList::value gives 0 for a button index outside the page's list.
        s.*f.type = proxyTypes(static_cast<ProxyPage>(i)).value(proxy.typeIndex);
        s.*f.address = proxy.address;
        s.*f.port = proxy.port;
        s.*f.user = proxy.user;
        s.*f.password = proxy.password;
    }
    // HTTPUseProxy has just been written by the loop above. NTLM is stored only while that code is
    // 1, the code behind the HTTP page's second button.
    if (s.HTTPUseProxy == 1) s.UseNTLMAuthentication = ntlm;
    s.PassiveModeFTP = passiveFtp;

    s.AutoAdd = autoAdd;
    // The stored mode changes only while automatic adding is on: 0 when silent, otherwise 2.
    if (autoAdd) s.AutoAddMode = addSilently ? 0 : 2;
    s.AddToQueue = addToQueue;
    s.IEUrlCatch = browserCatch;
    s.IECntxMenuCatch = contextMenu;
    s.OpenCancelledLinks = openCancelled;
    s.IntegrationTemporaryOff = !ctrlAltOnly;
    s.UseGetInfoWindow = fileInfoWindow;
    s.UseIECookies = cookies;
    s.Clipboard = clipboard;
    s.AcceptFileTypes = acceptTypes;
    s.AcceptingTypes = acceptingTypes;
    s.IgnoringTypes = ignoringTypes;

    s.DblClickAction = static_cast<quint8>(doubleClickAction);
    s.EnableSounds = sounds;
    s.ToTray = toTray;
    s.ViewSplashScreen = splash;
    s.XCloses = !xMinimises;
    s.LogLimit = logLimit;
    // The index is clamped to 0..5 so it stays inside the table. A hand-set period survives while
    // the shown index is unchanged.
    if (historyIndex != shown.historyIndex)
        s.HistoryPeriod = historyPeriods()[static_cast<size_t>(std::clamp(historyIndex, 0, 5))];

    // Reset restores the record's default confirmation items, and the nine boxes below are then
    // applied on top of them.
    if (confirmationsReset) {
        const TDataRec defaults;
        s.cnfArrayItem = defaults.cnfArrayItem;
        s.cnfTimeOut = defaults.cnfTimeOut;
    }
    s.cnfTimeOut = autoConfirm ? confirmSeconds : 0;
    for (size_t i = 0; i < confirmationItems().size(); ++i) {
        QString& item = s.cnfArrayItem[confirmationItems()[i]];
        // An empty item first gets a two-character value, so its first character can be set.
        if (item.isEmpty()) item = QStringLiteral("01");
        // An unchecked box answers Yes only where the user was asked so far: a remembered
        // answer (a No included) stays.
        if (confirm[i])
            item[0] = u'0';
        else if (item[0] == u'0')
            item[0] = u'1';
    }
}

void OptionsValues::pickUserAgent(int index) {
    userAgentIndex = index;
    userAgent = userAgentItems().value(index).identification;
}

void OptionsValues::resetConfirmations() {
    confirm.fill(true);
    autoConfirm = true;
    confirmSeconds = 30;
    confirmationsReset = true;
}

// speedLimit relies on speedMode being 0..3. hibernate needs the shutdown box both enabled and
// checked, and ntlm follows the HTTP page's second button.
OptionsEnabling::OptionsEnabling(const OptionsValues& v)
    : retries(v.limitRetries),
      userAgentList(v.identifyAs),
      userAgentText(!v.identifyAs),
      speedLimit(v.limitOn[static_cast<size_t>(v.speedMode)]),
      dialFields(v.dialUp),
      externalDialerFields(v.externalDialer),
      exitAt(v.exitAtEnabled),
      shutdownOnExit(v.exitWhenDone || v.exitAtEnabled),
      hibernate(shutdownOnExit && v.shutdownOnExit),
      hangUpAt(v.hangUpAtEnabled),
      pauseTime(v.pauseBeforeNext),
      descriptionName(v.descriptions),
      openCommand(v.openComplete),
      proxyFields{v.proxies[0].typeIndex != 0, v.proxies[1].typeIndex != 0,
                  v.proxies[2].typeIndex != 0},
      ntlm(v.proxies[0].typeIndex == 1),
      addMode(v.autoAdd),
      addToQueue(v.queueChoice == OptionsValues::kQueuePosition),
      confirmSeconds(v.autoConfirm) {}

std::optional<OptionsFailure> checkOptions(const OptionsValues& values) {
    constexpr OptionsPage pages[] = {OptionsPage::kHttpProxy, OptionsPage::kRtspProxy,
                                     OptionsPage::kFtpProxy};
    for (size_t i = 0; i < values.proxies.size(); ++i) {
        const OptionsValues::Proxy& proxy = values.proxies[i];
        // A proxy on button 0 is not checked, and the first failing proxy in HTTP, RTSP, FTP order
        // is the one reported.
        if (proxy.typeIndex == 0) continue;
        if (proxy.address.trimmed().isEmpty())
            return OptionsFailure{pages[i], OptionsFailure::kProxyAddress};
        bool number = false;
        // The text is trimmed before parsing, so " 8080 " passes. "80a", 0 and anything above
        // 65535 fail.
        const int port = proxy.port.trimmed().toInt(&number);
        if (!number || port < 1 || port > 65535)
            return OptionsFailure{pages[i], OptionsFailure::kProxyPort};
    }
    // The external dialer needs only one of its two command lines.
    if (values.externalDialer && values.externalDial.trimmed().isEmpty() &&
        values.externalHangUp.trimmed().isEmpty())
        return OptionsFailure{OptionsPage::kDialUp, OptionsFailure::kExternalDial};
    return std::nullopt;
}

}  // namespace vantrel
