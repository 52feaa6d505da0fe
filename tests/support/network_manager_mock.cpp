/*
 * Runs a private dbus-daemon and a python-dbusmock template that takes the NetworkManager name on
 * it, then talks to the mock over a Qt D-Bus connection opened under a per-instance name.
 * startBus() comes first, and start() calls it: it reads the daemon's address, keeps a
 * ScopedEnvironment for DBUS_SYSTEM_BUS_ADDRESS, and opens the connection that connection() later
 * looks up by name. The mock's control calls, AddConnection and property reads all go through that
 * connection, waiting on the event loop rather than blocking. The destructor drops the connection,
 * then stops the mock and then the daemon.
 */
#include "support/network_manager_mock.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QFile>
#include <QUuid>
#include <atomic>

#include "support/wait_until.h"

namespace vantrel::test {

namespace {

constexpr const char* kMockInterface = "org.freedesktop.DBus.Mock";
constexpr const char* kMainObject = "/org/freedesktop";
using Settings = QMap<QString, QVariantMap>;

// Asks the process to end first and kills it only if it has not ended within five seconds; a
// process never started or already ended is left alone.
void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

QDBusMessage callAndWait(const QDBusConnection& bus, const QDBusMessage& call) {
    // The call times out after 30 s and the wait allows 35 s, so the pending call normally ends
    // with its own error before the wait gives up. The event loop keeps spinning meanwhile.
    QDBusPendingCall pending = bus.asyncCall(call, 30000);
    waitUntil([&] { return pending.isFinished(); }, 35000);
    return pending.reply();
}

}  // namespace

bool NetworkManagerMock::installed() {
    // All three must exist: the daemon, the interpreter at kPython and the dbusmock package. A
    // caller can check this before start().
    return QFile::exists(QStringLiteral("/usr/bin/dbus-daemon")) &&
           QFile::exists(QString::fromLatin1(kPython)) &&
           QFile::exists(QStringLiteral("/usr/lib/python3/dist-packages/dbusmock/__init__.py"));
}

NetworkManagerMock::NetworkManagerMock(QString templatePath)
    : templatePath_(std::move(templatePath)) {
    // The counter gives each instance its own connection name (nm-mock-0, nm-mock-1, ...), so two
    // mocks alive at once never share one QDBusConnection.
    static std::atomic<int> serial{0};
    connectionName_ = QStringLiteral("nm-mock-%1").arg(serial++);
    // Registers the map-of-maps type that addProfile() sends.
    qDBusRegisterMetaType<Settings>();
}

NetworkManagerMock::~NetworkManagerMock() {
    QDBusConnection::disconnectFromBus(connectionName_);
    stop(networkManager_);
    stop(bus_);
}

bool NetworkManagerMock::startBus() {
    // A daemon that is already running is reused, so start() after stopNetworkManager() restarts
    // only the mock, on the same bus.
    if (bus_.state() == QProcess::Running) return true;
    bus_.start(QStringLiteral("/usr/bin/dbus-daemon"),
               {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    if (!bus_.waitForStarted(10000)) {
        error_ = QStringLiteral("dbus-daemon does not start: ") + bus_.errorString();
        return false;
    }
    // --print-address=1 makes the daemon write its address as one line on standard output, which
    // is read here.
    if (!waitUntil([&] { return bus_.canReadLine(); }, 20000)) {
        error_ = QStringLiteral("dbus-daemon printed no address");
        return false;
    }
    address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    systemBus_ = std::make_unique<ScopedEnvironment>("DBUS_SYSTEM_BUS_ADDRESS", address_.toUtf8());
    QDBusConnection bus = QDBusConnection::connectToBus(address_, connectionName_);
    if (!bus.isConnected()) {
        error_ = QStringLiteral("no connection to the private bus: ") + bus.lastError().message();
        return false;
    }
    return true;
}

bool NetworkManagerMock::start() {
    if (!startBus()) return false;
    // The mock gets the private address as its system bus and loses any session bus address, so
    // dbusmock's --system lands on the private daemon.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address_);
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    networkManager_.setProcessEnvironment(environment);
    // The mock's error output goes straight to the test's output; its standard output stays with
    // QProcess.
    networkManager_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    networkManager_.start(QString::fromLatin1(kPython),
                          {"-m", "dbusmock", "--system", "--template", templatePath_});
    if (!networkManager_.waitForStarted(10000)) {
        error_ = QStringLiteral("python3 does not start: ") + networkManager_.errorString();
        return false;
    }
    QDBusConnection bus = connection();
    // The wait also ends when the process exits, so a mock that fails at once does not cost the
    // full 30 s.
    const bool owned = waitUntil(
        [&] {
            return networkManager_.state() != QProcess::Running ||
                   bus.interface()->isServiceRegistered(
                       QStringLiteral("org.freedesktop.NetworkManager"));
        },
        30000);
    // A name seen just as the process died still counts as a failure.
    if (!owned || networkManager_.state() != QProcess::Running) {
        error_ = QStringLiteral("the NetworkManager mock did not come up");
        return false;
    }
    return true;
}

void NetworkManagerMock::stopNetworkManager() {
    stop(networkManager_);
}

QDBusConnection NetworkManagerMock::connection() const {
    return QDBusConnection(connectionName_);
}

// Calls a method of the dbusmock control interface on the main object and returns the first reply
// argument. On a D-Bus error it records the name and message in error_ and returns an invalid
// QVariant.
QVariant NetworkManagerMock::mock(const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.NetworkManager"), QString::fromLatin1(kMainObject),
        QString::fromLatin1(kMockInterface), method);
    call.setArguments(arguments);
    const QDBusMessage reply = callAndWait(connection(), call);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        error_ = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
        return {};
    }
    return reply.arguments().value(0);
}

QString NetworkManagerMock::addProfile(const QString& id, const QString& type) {
    Settings settings;
    settings[QStringLiteral("connection")] = {
        {QStringLiteral("id"), id},
        {QStringLiteral("type"), type},
        {QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
    };
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.NetworkManager"), QString::fromLatin1(kSettingsPath),
        QStringLiteral("org.freedesktop.NetworkManager.Settings"), QStringLiteral("AddConnection"));
    call << QVariant::fromValue(settings);
    const QDBusMessage reply = callAndWait(connection(), call);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        error_ = reply.errorMessage();
        return {};
    }
    // The new profile's object path, or an empty string when the reply holds none.
    return reply.arguments().value(0).value<QDBusObjectPath>().path();
}

// Counts the recorded calls of `method` on the object at `path`, or returns -1 when the query
// fails. Each entry is a structure of a time and an argument list, read only to step over it.
int NetworkManagerMock::calls(const QString& path, const QString& method) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.NetworkManager"), path, QString::fromLatin1(kMockInterface),
        QStringLiteral("GetMethodCalls"));
    call << method;
    const QDBusMessage reply = callAndWait(connection(), call);
    if (reply.type() == QDBusMessage::ErrorMessage) return -1;
    const QDBusArgument list = reply.arguments().value(0).value<QDBusArgument>();
    int count = 0;
    list.beginArray();
    while (!list.atEnd()) {
        qulonglong time = 0;
        QVariantList arguments;
        list.beginStructure();
        list >> time >> arguments;
        list.endStructure();
        ++count;
    }
    list.endArray();
    return count;
}

QStringList NetworkManagerMock::activeConnections() {
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.NetworkManager",
                                                       NetworkManagerMock::kManagerPath,
                                                       "org.freedesktop.DBus.Properties", "Get");
    call << "org.freedesktop.NetworkManager"
         << "ActiveConnections";
    QDBusPendingCall pending = connection().asyncCall(call);
    // Unlike callAndWait(), this uses the connection's default call time-out with a 20 s wait, and
    // it records no error: a failed reply yields an empty list.
    waitUntil([&] { return pending.isFinished(); }, 20000);
    QStringList paths;
    // The property arrives wrapped in a QDBusVariant whose content is the array of object paths.
    const QVariant value = pending.reply().arguments().value(0).value<QDBusVariant>().variant();
    for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(value))
        paths << path.path();
    return paths;
}

}  // namespace vantrel::test
