// The NetworkManager backend and the secret agent against python-dbusmock playing
// NetworkManager on a private bus: activation and its progress, failure reasons, refusals,
// NetworkManager absent, a dropped line, lines that are up already, and the agent handing
// the dial-up password to NetworkManager alone.

#include "platform/network_manager_dial_up.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QSignalSpy>

#include "common/settings_record.h"
#include "dialup/dialer.h"
#include "dialup/dialer_host.h"
#include "platform/network_manager_secret_agent.h"
#include "support/network_manager_mock.h"
#include "support/scoped_settings.h"
#include "support/wait_until.h"

namespace vantrel {
namespace {

using test::NetworkManagerMock;
using test::waitUntil;

constexpr uint kActivating = 1, kActivated = 2, kDeactivated = 4;

// The queue's side: downloads wait until the dialer starts them or gives up.
struct ParkingHost : DialerHost {
    int started = 0;
    bool dropped = false;
    bool downloadsWaiting() const override { return !dropped; }
    void startParked() override { ++started; }
    void resumeRunning() override {}
    void dropParked() override { dropped = true; }
    void showStatus(const QString&) override {}
    void showMessage(const QString&) override {}
};

class NetworkManagerDialUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!NetworkManagerMock::installed())
            GTEST_SKIP() << "dbus-daemon or python3-dbusmock missing";
        qRegisterMetaType<DialFailure>();
    }

    // NetworkManager with a modem and the profile "My ISP" (PPPoE), and the backend on it.
    void startWithProfile() {
        ASSERT_TRUE(nm.start()) << nm.error().toStdString();
        modem = nm.mock("AddModem", {"modem0", "ttyUSB0"}).toString();
        ASSERT_FALSE(modem.isEmpty()) << nm.error().toStdString();
        profile = nm.addProfile("My ISP", "pppoe");
        ASSERT_FALSE(profile.isEmpty()) << nm.error().toStdString();
        startBackend();
    }

    void startBackend() {
        backend = std::make_unique<NetworkManagerDialUp>(nm.connection());
        ASSERT_TRUE(waitUntil([&] { return backend->ready(); }, 20000));
    }

    int activations() { return nm.calls(NetworkManagerMock::kManagerPath, "ActivateConnection"); }

    // Dials "My ISP" and returns the active connection NetworkManager made for it.
    QString dialAndWaitForLine() {
        backend->Dial("My ISP");
        QString line;
        waitUntil(
            [&] {
                line = nm.activeConnections().value(0);
                return !line.isEmpty();
            },
            20000);
        return line;
    }

    NetworkManagerMock nm{NM_DIAL_TEMPLATE};
    QString modem;
    QString profile;
    std::unique_ptr<NetworkManagerDialUp> backend;
};

TEST_F(NetworkManagerDialUpTest, ActivatesTheProfileAndTellsItsProgress) {
    startWithProfile();
    QSignalSpy progress(backend.get(), &DialUpBackend::progress);
    QSignalSpy connected(backend.get(), &DialUpBackend::connected);
    QSignalSpy disconnected(backend.get(), &DialUpBackend::disconnected);
    const QString line = dialAndWaitForLine();
    ASSERT_FALSE(line.isEmpty());
    EXPECT_TRUE(backend->holdsLine());
    EXPECT_EQ(backend->ConnectionCount("My ISP"), 0);

    nm.mock("StepDevice", {modem, 40u, 0u});
    nm.mock("StepDevice", {modem, 50u, 0u});
    nm.mock("StepDevice", {modem, 70u, 0u});
    ASSERT_TRUE(waitUntil([&] { return progress.size() == 3; }, 20000));
    EXPECT_EQ(progress[0][0].toString(), "Opening Port");
    EXPECT_EQ(progress[1][0].toString(), "Using Device: ttyUSB0 - Modem");
    EXPECT_EQ(progress[2][0].toString(), "Project");

    nm.mock("StepLine", {line, kActivated, 1u});
    ASSERT_TRUE(waitUntil([&] { return connected.size() == 1; }, 20000));
    EXPECT_EQ(backend->ConnectionCount("My ISP"), 1);

    backend->HangUp();
    ASSERT_TRUE(waitUntil([&] { return !backend->holdsLine(); }, 20000));
    EXPECT_EQ(nm.calls(NetworkManagerMock::kManagerPath, "DeactivateConnection"), 1);
    EXPECT_EQ(backend->ConnectionCount("My ISP"), 0);
    EXPECT_TRUE(disconnected.isEmpty());
    EXPECT_EQ(activations(), 1);
    // The profile itself was never changed.
    EXPECT_EQ(nm.calls(profile, "Update"), 0);
    EXPECT_EQ(nm.calls(profile, "UpdateUnsaved"), 0);
}

TEST_F(NetworkManagerDialUpTest, FailuresCarryNetworkManagersReason) {
    startWithProfile();
    struct Case {
        uint deviceReason;  // 0: the device says nothing
        uint activeReason;
        DialFailureKind kind;
        const char* code;
    };
    const Case cases[] = {
        {23, 3, DialFailureKind::ModemBusy, "23"},    // the device knows better
        {0, 10, DialFailureKind::LoginFailed, "10"},  // only the connection's reason
        {0, 9, DialFailureKind::SecretsRefused, "9"},
        {36, 14, DialFailureKind::DeviceRemoved, "36"},
    };
    for (const Case& c : cases) {
        QSignalSpy failed(backend.get(), &DialUpBackend::failed);
        const QString line = dialAndWaitForLine();
        ASSERT_FALSE(line.isEmpty());
        if (c.deviceReason) nm.mock("StepDevice", {modem, 120u, c.deviceReason});
        nm.mock("StepLine", {line, kDeactivated, c.activeReason});
        ASSERT_TRUE(waitUntil([&] { return failed.size() == 1; }, 20000)) << c.code;
        const auto why = failed[0][0].value<DialFailure>();
        EXPECT_EQ(why.kind, c.kind) << c.code;
        EXPECT_EQ(why.code, c.code);
        EXPECT_FALSE(why.text.isEmpty());
        EXPECT_FALSE(backend->holdsLine());
    }
}

TEST_F(NetworkManagerDialUpTest, RefusalsAndMissingProfilesEndTheDial) {
    startWithProfile();
    QSignalSpy failed(backend.get(), &DialUpBackend::failed);
    nm.mock("SetActivationError", {"org.freedesktop.NetworkManager.PermissionDenied",
                                   "Not authorized to control networking."});
    backend->Dial("My ISP");
    ASSERT_TRUE(waitUntil([&] { return failed.size() == 1; }, 20000));
    auto why = failed[0][0].value<DialFailure>();
    EXPECT_EQ(why.kind, DialFailureKind::PermissionDenied);
    EXPECT_EQ(why.text, "Not authorized to control networking.");

    backend->Dial("Nobody's ISP");
    ASSERT_TRUE(waitUntil([&] { return failed.size() == 2; }, 20000));
    why = failed[1][0].value<DialFailure>();
    EXPECT_EQ(why.kind, DialFailureKind::UnknownProfile);
    EXPECT_EQ(activations(), 1);
    EXPECT_FALSE(backend->holdsLine());
}

TEST_F(NetworkManagerDialUpTest, WithoutNetworkManagerNothingIsDialled) {
    ASSERT_TRUE(nm.startBus()) << nm.error().toStdString();
    startBackend();
    EXPECT_FALSE(backend->available());
    QSignalSpy failed(backend.get(), &DialUpBackend::failed);
    backend->Dial("My ISP");
    EXPECT_TRUE(failed.isEmpty());  // never from inside the call
    ASSERT_TRUE(waitUntil([&] { return failed.size() == 1; }));
    EXPECT_EQ(failed[0][0].value<DialFailure>().kind, DialFailureKind::ServiceMissing);
    EXPECT_FALSE(backend->holdsLine());
}

TEST_F(NetworkManagerDialUpTest, ADroppedLineIsReportedAsDisconnected) {
    startWithProfile();
    QSignalSpy connected(backend.get(), &DialUpBackend::connected);
    QSignalSpy disconnected(backend.get(), &DialUpBackend::disconnected);
    QSignalSpy failed(backend.get(), &DialUpBackend::failed);
    const QString line = dialAndWaitForLine();
    nm.mock("StepLine", {line, kActivated, 1u});
    ASSERT_TRUE(waitUntil([&] { return connected.size() == 1; }, 20000));
    nm.mock("StepDevice", {modem, 30u, 13u});
    nm.mock("StepLine", {line, kDeactivated, 3u});
    ASSERT_TRUE(waitUntil([&] { return disconnected.size() == 1; }, 20000));
    const auto why = disconnected[0][0].value<DialFailure>();
    EXPECT_EQ(why.kind, DialFailureKind::Dropped);
    EXPECT_EQ(why.code, "13");
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_FALSE(backend->holdsLine());
}

TEST_F(NetworkManagerDialUpTest, AnActivationUnderWayIsFollowedNotStartedAgain) {
    startWithProfile();
    const QString line =
        nm.mock("AddLine", {QVariant::fromValue(QDBusObjectPath(profile)), kActivating}).toString();
    ASSERT_TRUE(waitUntil([&] { return backend->activating("My ISP"); }, 20000));
    QSignalSpy connected(backend.get(), &DialUpBackend::connected);
    backend->Dial("My ISP");
    nm.mock("StepLine", {line, kActivated, 1u});
    ASSERT_TRUE(waitUntil([&] { return connected.size() == 1; }, 20000));
    EXPECT_EQ(activations(), 0);
}

// Room for four connections and twenty profiles once missed a fifth line that was up, and
// dialled it again.
TEST_F(NetworkManagerDialUpTest, EveryLineAndEveryProfileCounts) {
    ASSERT_TRUE(nm.start()) << nm.error().toStdString();
    for (int i = 0; i < 24; ++i)
        ASSERT_FALSE(nm.addProfile(QStringLiteral("Wired %1").arg(i), "802-3-ethernet").isEmpty());
    profile = nm.addProfile("My ISP", "802-3-ethernet");
    for (int i = 0; i < 4; ++i) {
        const QString wired = QStringLiteral("/org/freedesktop/NetworkManager/Settings/%1").arg(i);
        nm.mock("AddLine", {QVariant::fromValue(QDBusObjectPath(wired)), kActivated});
    }
    nm.mock("AddLine", {QVariant::fromValue(QDBusObjectPath(profile)), kActivated});
    startBackend();
    EXPECT_EQ(backend->ConnectionCount("My ISP"), 1);
    EXPECT_EQ(backend->ConnectionCount("Another ISP"), 0);

    QList<DialProfile> listed;
    bool done = false;
    backend->listProfiles([&](const QList<DialProfile>& profiles) {
        listed = profiles;
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }, 20000));
    ASSERT_EQ(listed.size(), 25);
    EXPECT_EQ(listed.last().id, "My ISP");
    EXPECT_FALSE(listed.last().dialUp);

    // The dialer sees the line and starts the parked downloads without dialling.
    ParkingHost host;
    TDataRec settings;
    settings.DialEntryName = "My ISP";
    test::ScopedSettings restore(settings);
    Dialer dialer(*backend, host, [] { return 0; });
    dialer.startWithDialing();
    EXPECT_EQ(host.started, 1);
    EXPECT_EQ(activations(), 0);
}

TEST_F(NetworkManagerDialUpTest, TheDialerCancelsThroughNetworkManager) {
    startWithProfile();
    ParkingHost host;
    TDataRec settings;
    settings.DialEntryName = "My ISP";
    test::ScopedSettings restore(settings);
    Dialer dialer(*backend, host, [] { return 0; });
    dialer.startWithDialing();
    ASSERT_TRUE(waitUntil([&] { return !nm.activeConnections().isEmpty(); }, 20000));
    dialer.Cancel();
    ASSERT_TRUE(waitUntil([&] { return dialer.state() == Dialer::kWaiting; }, 20000));
    EXPECT_EQ(activations(), 1);
    EXPECT_EQ(nm.calls(NetworkManagerMock::kManagerPath, "DeactivateConnection"), 1);
    EXPECT_TRUE(host.dropped);
    EXPECT_TRUE(nm.activeConnections().isEmpty());
}

TEST_F(NetworkManagerDialUpTest, TheAgentGivesThePasswordToNetworkManagerAlone) {
    startWithProfile();
    const QString other = nm.addProfile("Neighbour", "gsm");
    const QString password = "pa55-marker-7731";
    NetworkManagerSecretAgent agent(nm.connection(), [&] {
        return NetworkManagerSecretAgent::Login{"My ISP", password};
    });
    ASSERT_TRUE(agent.start());
    ASSERT_TRUE(waitUntil(
        [&] { return nm.calls(NetworkManagerMock::kAgentManagerPath, "Register") == 1; }, 20000));

    const QString me = nm.connection().baseService();
    const QVariant profilePath = QVariant::fromValue(QDBusObjectPath(profile));
    EXPECT_EQ(nm.mock("AskSecrets", {me, profilePath, "pppoe"}).toString(), password);
    EXPECT_EQ(
        nm.mock("AskSecrets", {me, QVariant::fromValue(QDBusObjectPath(other)), "gsm"}).toString(),
        "error: org.freedesktop.NetworkManager.SecretAgent.NoSecrets");
    EXPECT_EQ(nm.mock("AskSecrets", {me, profilePath, "802-1x"}).toString(),
              "error: org.freedesktop.NetworkManager.SecretAgent.NoSecrets");

    // Anyone else on the bus is refused.
    NmSettings connection;
    connection["connection"] = {{"id", "My ISP"}};
    QDBusMessage call =
        QDBusMessage::createMethodCall(me, "/org/freedesktop/NetworkManager/SecretAgent",
                                       "org.freedesktop.NetworkManager.SecretAgent", "GetSecrets");
    call << QVariant::fromValue(connection) << QVariant::fromValue(QDBusObjectPath(profile))
         << "pppoe" << QStringList() << 1u;
    QDBusConnection stranger = QDBusConnection::connectToBus(nm.address(), "stranger");
    QDBusPendingCall pending = stranger.asyncCall(call);
    ASSERT_TRUE(waitUntil([&] { return pending.isFinished(); }, 20000));
    EXPECT_EQ(pending.error().name(),
              "org.freedesktop.NetworkManager.SecretAgent.PermissionDenied");
    QDBusConnection::disconnectFromBus("stranger");
    EXPECT_EQ(agent.answered(), 1);
}

}  // namespace
}  // namespace vantrel
