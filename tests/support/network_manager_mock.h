#pragma once

// A private D-Bus daemon standing in for the system bus, and on it python-dbusmock playing
// NetworkManager (with the template the test names). Both are children of the test process,
// stopped with it; DBUS_SYSTEM_BUS_ADDRESS points at the private bus while the object lives,
// so neither the test nor a program it starts ever reaches the machine's real system bus.
//
//   NetworkManagerMock nm(NM_DIAL_TEMPLATE);
//   ASSERT_TRUE(nm.start()) << nm.error();
//   QString modem = nm.mock("AddModem", {"modem0", "ttyUSB0"}).toString();
//   ... NetworkManagerDialUp backend(nm.connection()); ...
//   EXPECT_EQ(nm.calls(NetworkManagerMock::kManagerPath, "ActivateConnection"), 1);

#include <QDBusConnection>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>

#include "support/scoped_environment.h"

namespace vantrel::test {

class NetworkManagerMock {
public:
    static constexpr const char* kManagerPath = "/org/freedesktop/NetworkManager";
    static constexpr const char* kSettingsPath = "/org/freedesktop/NetworkManager/Settings";
    static constexpr const char* kAgentManagerPath = "/org/freedesktop/NetworkManager/AgentManager";
    static constexpr const char* kPython = "/usr/bin/python3";

    // Whether dbus-daemon and python3-dbusmock are installed.
    static bool installed();

    explicit NetworkManagerMock(QString templatePath);
    ~NetworkManagerMock();
    NetworkManagerMock(const NetworkManagerMock&) = delete;
    NetworkManagerMock& operator=(const NetworkManagerMock&) = delete;

    // The private bus alone (NetworkManager absent); false with error() when it cannot start.
    bool startBus();
    // The bus and the mock on it, once it owns NetworkManager's name.
    bool start();
    void stopNetworkManager();
    QString error() const { return error_; }

    QString address() const { return address_; }
    // The test's own connection to the private bus.
    QDBusConnection connection() const;

    // A method of the mock's own interface on the main object, waiting for its answer while
    // the event loop runs (the program under test may have to answer the mock meanwhile).
    QVariant mock(const QString& method, const QVariantList& arguments);
    // A profile added through NetworkManager's Settings.AddConnection; its object path.
    QString addProfile(const QString& id, const QString& type);
    // How often `method` was called on the object at `path`, from the mock's call log.
    int calls(const QString& path, const QString& method);
    // The object paths of NetworkManager's active connections, as a client reads them.
    QStringList activeConnections();

private:
    QString templatePath_;
    QProcess bus_;
    QProcess networkManager_;
    QString address_;
    QString connectionName_;
    QString error_;
    std::unique_ptr<ScopedEnvironment> systemBus_;
};

}  // namespace vantrel::test
