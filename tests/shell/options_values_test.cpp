// The options pages' values: what they show for the settings, what applying them writes, which
// controls take input and what the check before applying refuses.

#include "shell/options_values.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/settings_record.h"
#include "shell/autostart_entry.h"
#include "shell/proxy_detection.h"

namespace vantrel {
namespace {

TDataRec applied(const TDataRec& settings, const std::function<void(OptionsValues&)>& edit) {
    OptionsValues values = OptionsValues::fromSettings(settings);
    edit(values);
    TDataRec result = settings;
    values.applyTo(result);
    return result;
}

TEST(OptionsValuesTest, ApplyingUnchangedPagesChangesNoSetting) {
    TDataRec odd;
    odd.spTable = {3000, -5120, 0, -1};  // bytes that are no whole KiB, a limit switched off
    odd.MinHelpSize = 64 * 1024;
    odd.UserAgent = "my agent/1.0";
    odd.PauseBeforeNext = true;
    odd.PauseBeforeNextVal = (1 * 3600 + 2 * 60 + 3) / 86400.0;
    odd.ExitAt = (22 * 60 + 30) / 1440.0;
    odd.HangUpAt = 6 * 60 / 1440.0;
    odd.HTTPUseProxy = 4;
    odd.HTTPProxAddr = "socks.lan";
    odd.HTTPProxPort = "1080";
    odd.FTPUseProxy = 3;
    odd.RTSPUseProxy = 5;
    odd.HistoryPeriod = 365;
    odd.cnfTimeOut = 0;
    odd.cnfArrayItem[5] = "1";
    odd.StartMostPriority = false;
    odd.UseDownloadQueue = false;
    for (const TDataRec& settings : {TDataRec{}, odd}) {
        const TDataRec result = applied(settings, [](OptionsValues&) {});
        EXPECT_TRUE(result == settings);
        EXPECT_EQ(result.spTable, settings.spTable);
        EXPECT_EQ(result.cnfArrayItem, settings.cnfArrayItem);
        EXPECT_EQ(result.PauseBeforeNextVal, settings.PauseBeforeNextVal);
    }
}

TEST(OptionsValuesTest, SpeedLimitsSwitchOffKeepingTheirSizeAndZeroIsOneKiB) {
    TDataRec settings;
    settings.spTable = {1024, 3072, 5120, -1};
    settings.SpeedMode = 2;

    const OptionsValues shown = OptionsValues::fromSettings(settings);
    EXPECT_EQ(shown.speedMode, 2);
    EXPECT_EQ(shown.limitKb, (std::array<int, 4>{1, 3, 5, 0}));
    EXPECT_EQ(shown.limitOn, (std::array<bool, 4>{true, true, true, false}));
    EXPECT_TRUE(OptionsEnabling(shown).speedLimit);

    struct Case {
        const char* what;
        std::function<void(OptionsValues&)> edit;
        std::array<int, 4> stored;
        int mode;
    };
    const Case cases[] = {
        {"medium off keeps its size",
         [](OptionsValues& v) { v.limitOn[2] = false; },
         {1024, 3072, -5120, -1},
         2},
        {"zero is one KiB", [](OptionsValues& v) { v.limitKb[1] = 0; }, {1024, 1024, 5120, -1}, 2},
        {"high switched on at 0",
         [](OptionsValues& v) {
             v.limitOn[3] = true;
             v.speedMode = 3;
         },
         {1024, 3072, 5120, 1024},
         3},
        {"off without a size is no limit, not 1 KiB/s",
         [](OptionsValues& v) {
             v.limitOn[0] = false;
             v.limitKb[0] = 0;
         },
         {-1, 3072, 5120, -1},
         2},
        {"another mode chosen",
         [](OptionsValues& v) { v.speedMode = 0; },
         {1024, 3072, 5120, -1},
         0},
    };
    for (const Case& c : cases) {
        const TDataRec result = applied(settings, c.edit);
        EXPECT_EQ(result.spTable, c.stored) << c.what;
        EXPECT_EQ(result.SpeedMode, c.mode) << c.what;
    }

    // Switched off, then on again later: the old size comes back.
    TDataRec off = applied(settings, [](OptionsValues& v) { v.limitOn[2] = false; });
    const OptionsValues again = OptionsValues::fromSettings(off);
    EXPECT_FALSE(again.limitOn[2]);
    EXPECT_EQ(again.limitKb[2], 5);
    EXPECT_FALSE(OptionsEnabling(again).speedLimit);
    EXPECT_EQ(applied(off, [](OptionsValues& v) { v.limitOn[2] = true; }).spTable[2], 5120);
}

TEST(OptionsValuesTest, QueueChoiceAndWhatItKeeps) {
    struct Case {
        bool mostPriority, useQueue;
        OptionsValues::QueueChoice shown, chosen;
        bool storedMostPriority, storedQueue;
    };
    using V = OptionsValues;
    const Case cases[] = {
        {true, true, V::kQueuePosition, V::kPriorityValue, true, false},
        {true, false, V::kPriorityValue, V::kQueuePosition, true, true},
        {false, true, V::kDoNotStartNext, V::kDoNotStartNext, false, true},
        // "Do not start next" keeps the order the list was in.
        {true, false, V::kPriorityValue, V::kDoNotStartNext, false, false},
        {true, true, V::kQueuePosition, V::kDoNotStartNext, false, true},
    };
    for (const Case& c : cases) {
        TDataRec settings;
        settings.StartMostPriority = c.mostPriority;
        settings.UseDownloadQueue = c.useQueue;
        EXPECT_EQ(OptionsValues::fromSettings(settings).queueChoice, c.shown);
        const TDataRec result =
            applied(settings, [&](OptionsValues& v) { v.queueChoice = c.chosen; });
        EXPECT_EQ(result.StartMostPriority, c.storedMostPriority) << c.chosen;
        EXPECT_EQ(result.UseDownloadQueue, c.storedQueue) << c.chosen;
        EXPECT_EQ(OptionsEnabling(OptionsValues::fromSettings(result)).addToQueue,
                  c.storedMostPriority && c.storedQueue);
    }
}

TEST(OptionsValuesTest, IdentificationListAndFreeText) {
    const QList<UserAgentItem>& items = userAgentItems();
    ASSERT_EQ(items.size(), 10);
    EXPECT_TRUE(items[0].shown.startsWith("Vantrel "));
    EXPECT_TRUE(items[0].identification.startsWith("Vantrel/"));
    EXPECT_EQ(items[1].identification, "Mozilla/3.0Gold (Win95; I)");
    EXPECT_EQ(items.last().shown, "Anonymous");
    EXPECT_TRUE(items.last().identification.isEmpty());

    const OptionsValues defaults = OptionsValues::fromSettings(TDataRec{});
    EXPECT_TRUE(defaults.identifyAs);
    EXPECT_EQ(items[defaults.userAgentIndex].shown, "Microsoft Internet Explorer 7.0");

    TDataRec custom;
    custom.UserAgent = "curl/8";
    OptionsValues values = OptionsValues::fromSettings(custom);
    EXPECT_FALSE(values.identifyAs);
    EXPECT_TRUE(OptionsEnabling(values).userAgentText);
    EXPECT_FALSE(OptionsEnabling(values).userAgentList);

    // Picking from the list writes the pick into the free text; the list wins while chosen.
    values.pickUserAgent(9);
    EXPECT_TRUE(values.userAgent.isEmpty());
    values.identifyAs = true;
    values.pickUserAgent(2);
    values.userAgent = "typed over";
    TDataRec result = custom;
    values.applyTo(result);
    EXPECT_EQ(result.UserAgent, "Mozilla/4.0 [en] (Win95; I)");
    values.identifyAs = false;
    values.applyTo(result);
    EXPECT_EQ(result.UserAgent, "typed over");
}

TEST(OptionsValuesTest, ValuesWrittenOnlyWhileTheirBoxIsChecked) {
    TDataRec settings;
    settings.DialEntryName = "old";
    settings.OpenCommandLine = "old %1";
    settings.PauseBeforeNextVal = 0.5;
    settings.AutoAddMode = 2;
    settings.UseNTLMAuthentication = true;
    settings.Attempts = 7;

    const TDataRec result = applied(settings, [](OptionsValues& v) {
        v.dialUp = false;
        v.dialEntry = "new";
        v.openComplete = false;
        v.openCommand = "new %1";
        v.pauseBeforeNext = false;
        v.pauseSeconds = 10;
        v.autoAdd = false;
        v.addSilently = true;
        v.proxies[0].typeIndex = 2;  // SOCKS4: no NTLM
        v.proxies[0].address = "h";
        v.proxies[0].port = "1";
        v.ntlm = false;
        v.limitRetries = false;
    });
    EXPECT_EQ(result.DialEntryName, "old");
    EXPECT_EQ(result.OpenCommandLine, "old %1");
    EXPECT_EQ(result.OpenCompleteFile, 0);
    EXPECT_EQ(result.PauseBeforeNextVal, 0.5);
    EXPECT_EQ(result.AutoAddMode, 2);
    EXPECT_TRUE(result.UseNTLMAuthentication);
    EXPECT_EQ(result.HTTPUseProxy, 2);
    EXPECT_EQ(result.Attempts, 0);

    const TDataRec checked = applied(settings, [](OptionsValues& v) {
        v.dialUp = true;
        v.dialEntry = "new";
        v.openComplete = true;
        v.openCommand = "new %1";
        v.pauseBeforeNext = true;
        v.pauseSeconds = 90;
        v.addSilently = true;
        v.proxies[0].typeIndex = 1;
        v.ntlm = false;
    });
    EXPECT_EQ(checked.DialEntryName, "new");
    EXPECT_EQ(checked.OpenCompleteFile, 2);
    EXPECT_EQ(checked.OpenCommandLine, "new %1");
    EXPECT_DOUBLE_EQ(checked.PauseBeforeNextVal * 86400, 90);
    EXPECT_EQ(checked.AutoAddMode, 0);
    EXPECT_FALSE(checked.UseNTLMAuthentication);
}

TEST(OptionsValuesTest, ProxyTypesByPage) {
    struct Case {
        int index;
        int http, rtsp, ftp;
    };
    const Case cases[] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}, {3, 4, 4, 4}, {4, 0, 5, 3}};
    for (const Case& c : cases) {
        TDataRec result = applied(TDataRec{}, [&](OptionsValues& v) {
            for (auto& proxy : v.proxies)
                proxy.typeIndex = c.index;
        });
        EXPECT_EQ(result.HTTPUseProxy, c.http) << c.index;
        EXPECT_EQ(result.RTSPUseProxy, c.rtsp) << c.index;
        EXPECT_EQ(result.FTPUseProxy, c.ftp) << c.index;
    }
    TDataRec stored;
    stored.FTPUseProxy = 3;
    stored.RTSPUseProxy = 5;
    stored.HTTPUseProxy = 7;  // unknown: shown as no proxy
    const OptionsValues values = OptionsValues::fromSettings(stored);
    EXPECT_EQ(values.proxies[2].typeIndex, 4);
    EXPECT_EQ(values.proxies[1].typeIndex, 4);
    EXPECT_EQ(values.proxies[0].typeIndex, 0);
}

TEST(OptionsValuesTest, ShutdownEnablingRules) {
    struct Case {
        bool exitWhenDone, exitAt, shutdown, hibernate;
        bool shutdownEnabled, hibernateEnabled, storedShutdown, storedHibernate;
    };
    const Case cases[] = {
        {false, false, true, true, false, false, false, false},
        {true, false, true, true, true, true, true, true},
        {false, true, true, false, true, true, true, false},
        {true, true, false, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        OptionsValues values;
        values.exitWhenDone = c.exitWhenDone;
        values.exitAtEnabled = c.exitAt;
        values.shutdownOnExit = c.shutdown;
        values.hibernate = c.hibernate;
        const OptionsEnabling enabled(values);
        EXPECT_EQ(enabled.shutdownOnExit, c.shutdownEnabled);
        EXPECT_EQ(enabled.hibernate, c.hibernateEnabled);
        TDataRec result;
        values.applyTo(result);
        EXPECT_EQ(result.ShutdownOnExit, c.storedShutdown);
        EXPECT_EQ(result.Hibernate, c.storedHibernate);
    }
}

TEST(OptionsValuesTest, HistoryPeriodsAndFileTypes) {
    const int periods[] = {31, 92, 183, 365, 0, 2147483647};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(applied(TDataRec{}, [&](OptionsValues& v) { v.historyIndex = i; }).HistoryPeriod,
                  periods[i]);
        TDataRec settings;
        settings.HistoryPeriod = periods[i];
        EXPECT_EQ(OptionsValues::fromSettings(settings).historyIndex, i);
    }
    TDataRec handSet;
    handSet.HistoryPeriod = 100;
    EXPECT_EQ(OptionsValues::fromSettings(handSet).historyIndex, 2);  // Half year keeps it all

    // Each list keeps its own text when the user switches between them.
    const TDataRec result = applied(TDataRec{}, [](OptionsValues& v) {
        v.acceptTypes = false;
        v.typesShown() = "HTM, HTML, PHP";
    });
    EXPECT_FALSE(result.AcceptFileTypes);
    EXPECT_EQ(result.IgnoringTypes, "HTM, HTML, PHP");
    EXPECT_EQ(result.AcceptingTypes, TDataRec{}.AcceptingTypes);
}

TEST(OptionsValuesTest, ConfirmationBoxesAndReset) {
    TDataRec settings;
    settings.cnfArrayItem[1] = "1";   // answered Yes once and for all
    settings.cnfArrayItem[11] = "2";  // answered No
    settings.cnfArrayItem[10] = "1";  // no box of its own
    settings.cnfTimeOut = 0;
    OptionsValues values = OptionsValues::fromSettings(settings);
    EXPECT_FALSE(values.confirm[0]);
    EXPECT_TRUE(values.confirm[1]);
    EXPECT_FALSE(values.confirm[8]);
    EXPECT_FALSE(values.autoConfirm);
    EXPECT_EQ(values.confirmSeconds, 30);
    EXPECT_FALSE(OptionsEnabling(values).confirmSeconds);

    values.confirm[1] = false;
    TDataRec result = settings;
    values.applyTo(result);
    EXPECT_EQ(result.cnfArrayItem[2], "112");  // the buttons it may remember stay
    // An unchecked box never turns a remembered No into Yes (item 11 would shut down unasked).
    EXPECT_EQ(result.cnfArrayItem[11], "2");
    EXPECT_EQ(result.cnfArrayItem[10], "1");
    EXPECT_EQ(result.cnfTimeOut, 0);

    values.resetConfirmations();
    result = settings;
    values.applyTo(result);
    EXPECT_EQ(result.cnfArrayItem, TDataRec{}.cnfArrayItem);  // item 10 forgotten too
    EXPECT_EQ(result.cnfTimeOut, 30);
}

TEST(OptionsValuesTest, CheckRefusesProxiesWithoutAddressAndADialerWithoutCommands) {
    struct Case {
        const char* what;
        std::function<void(OptionsValues&)> edit;
        std::optional<OptionsPage> page;
        OptionsFailure::Field field;
    };
    const auto proxy = [](int page, int type, const char* address, const char* port) {
        return [=](OptionsValues& v) { v.proxies[page] = {type, address, port, {}, {}}; };
    };
    const Case cases[] = {
        {"defaults", [](OptionsValues&) {}, std::nullopt, {}},
        {"no proxy needs nothing", proxy(0, 0, "", ""), std::nullopt, {}},
        {"http proxy", proxy(0, 1, "proxy.lan", "3128"), std::nullopt, {}},
        {"http without address", proxy(0, 1, " ", "3128"), OptionsPage::kHttpProxy,
         OptionsFailure::kProxyAddress},
        {"socks without port", proxy(0, 3, "h", ""), OptionsPage::kHttpProxy,
         OptionsFailure::kProxyPort},
        {"port out of range", proxy(2, 1, "h", "70000"), OptionsPage::kFtpProxy,
         OptionsFailure::kProxyPort},
        {"rtsp without address", proxy(1, 4, "", "554"), OptionsPage::kRtspProxy,
         OptionsFailure::kProxyAddress},
        {"user@site without address", proxy(2, 4, "", "21"), OptionsPage::kFtpProxy,
         OptionsFailure::kProxyAddress},
        {"external dialer with nothing", [](OptionsValues& v) { v.externalDialer = true; },
         OptionsPage::kDialUp, OptionsFailure::kExternalDial},
        {"external dialer hanging up only",
         [](OptionsValues& v) {
             v.externalDialer = true;
             v.externalHangUp = "nmcli c down x";
         },
         std::nullopt,
         {}},
    };
    for (const Case& c : cases) {
        OptionsValues values = OptionsValues::fromSettings(TDataRec{});
        c.edit(values);
        const std::optional<OptionsFailure> failure = checkOptions(values);
        ASSERT_EQ(failure.has_value(), c.page.has_value()) << c.what;
        if (!failure) continue;
        EXPECT_EQ(failure->page, *c.page) << c.what;
        EXPECT_EQ(failure->field, c.field) << c.what;
    }
}

TEST(AutostartEntryTest, WrittenQuotedCheckedUnlessHiddenAndRemoved) {
    QTemporaryDir home;
    const QString path = home.path() + "/config/autostart/vantrel.desktop";
    EXPECT_FALSE(AutostartEntry::isEnabled(path));
    QString error;
    ASSERT_TRUE(AutostartEntry::setEnabled(path, true, "/opt/my apps/$HOME/va\"n%trel", &error))
        << qPrintable(error);
    EXPECT_TRUE(AutostartEntry::isEnabled(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(R"(Exec="/opt/my apps/\\$HOME/va\\"n%%trel")"));
    file.close();

    // The desktop's own switch (a user who turned it off in the session settings).
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("Hidden=true\n");
    file.close();
    EXPECT_FALSE(AutostartEntry::isEnabled(path));

    ASSERT_TRUE(AutostartEntry::setEnabled(path, false, {}, &error)) << qPrintable(error);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(AutostartEntry::setEnabled(path, false, {}, &error));
}

// What "Auto Detect" makes of the pages: HTTP, RTSP, FTP as "type address:port".
QStringList pagesAfter(const ProxyDetection& detection) {
    OptionsValues values = OptionsValues::fromSettings(TDataRec{});
    values.proxies[1] = {2, "kept.lan", "1080", {}, {}};
    detection.applyTo(values);
    QStringList pages;
    for (const OptionsValues::Proxy& proxy : values.proxies)
        pages << QStringLiteral("%1 %2:%3").arg(proxy.typeIndex).arg(proxy.address, proxy.port);
    return pages;
}

TEST(ProxyDetectionTest, EnvironmentVariables) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> variables;
        QStringList pages;
    };
    const Case cases[] = {
        {{}, {"0 :", "2 kept.lan:1080", "0 :"}},
        {{{"http_proxy", "http://proxy.lan:3128/"}},
         {"1 proxy.lan:3128", "1 proxy.lan:3128", "0 :"}},
        {{{"HTTPS_PROXY", "proxy.lan:8080"}, {"ftp_proxy", "ftp.lan:2121"}},
         {"1 proxy.lan:8080", "1 proxy.lan:8080", "1 ftp.lan:2121"}},
        {{{"http_proxy", "web:3128"}, {"all_proxy", "socks5h://s.lan"}},
         {"1 web:3128", "1 web:3128", "3 s.lan:1080"}},
        {{{"all_proxy", "socks4://s.lan:9050"}}, {"2 s.lan:9050", "2 s.lan:9050", "2 s.lan:9050"}},
    };
    for (const Case& c : cases) {
        QProcessEnvironment environment;
        for (const auto& [name, value] : c.variables)
            environment.insert(name, value);
        EXPECT_EQ(pagesAfter(detectProxyFromEnvironment(environment)), c.pages)
            << qPrintable(c.pages.join(", "));
    }
    QProcessEnvironment login;
    login.insert("http_proxy", "http://me:secret@proxy.lan:3128");
    const ProxyDetection detection = detectProxyFromEnvironment(login);
    EXPECT_EQ(detection.proxies[0].user, "me");
    EXPECT_EQ(detection.proxies[0].password, "secret");
}

TEST(ProxyDetectionTest, GnomeAndKdeSettings) {
    const QString manual =
        "org.gnome.system.proxy mode 'manual'\n"
        "org.gnome.system.proxy.http host 'proxy.lan'\n"
        "org.gnome.system.proxy.http port 3128\n"
        "org.gnome.system.proxy.ftp host ''\n"
        "org.gnome.system.proxy.ftp port 0\n"
        "org.gnome.system.proxy.socks host 'socks.lan'\n"
        "org.gnome.system.proxy.socks port 1080\n";
    EXPECT_EQ(pagesAfter(detectProxyFromGnome(manual)),
              QStringList({"1 proxy.lan:3128", "1 proxy.lan:3128", "3 socks.lan:1080"}));
    // "Connect directly" switches every page off and keeps what was typed there.
    EXPECT_EQ(pagesAfter(detectProxyFromGnome("org.gnome.system.proxy mode 'none'\n")),
              QStringList({"0 :", "0 kept.lan:1080", "0 :"}));
    const ProxyDetection script = detectProxyFromGnome(
        "org.gnome.system.proxy autoconfig-url 'http://wpad/wpad.dat'\norg.gnome.system.proxy mode "
        "'auto'\n");
    EXPECT_EQ(script.kind, ProxyDetection::kScript);
    EXPECT_EQ(script.script, "http://wpad/wpad.dat");
    EXPECT_EQ(pagesAfter(script), QStringList({"0 :", "2 kept.lan:1080", "0 :"}));

    QTemporaryDir home;
    const QString path = home.path() + "/kioslaverc";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "[Proxy Settings]\nProxyType=1\nhttpProxy=http://proxy.lan 8080\n"
        "ftpProxy=ftp.lan:2121\nsocksProxy=\n");
    file.close();
    EXPECT_EQ(pagesAfter(detectProxyFromKde(path)),
              QStringList({"1 proxy.lan:8080", "1 proxy.lan:8080", "1 ftp.lan:2121"}));
}

}  // namespace
}  // namespace vantrel
