/*
 * Exports an object on the given D-Bus connection that NetworkManager calls for secrets, and
 * registers it with NetworkManager's agent manager under a fixed identifier, again each time
 * NetworkManager's name appears on the bus. GetSecrets first checks that the caller owns
 * NetworkManager's bus name. It then reads the current login through the LoginSource callback and
 * hands out the password only for the matching profile's gsm, cdma or pppoe setting. Every
 * request, answered or refused, is reported through asked. start must run before any request can
 * arrive.
 */
#include "platform/network_manager_secret_agent.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>

namespace vantrel {

namespace NB = NetworkManagerBus;

namespace {

// Error names of the SecretAgent interface; a slot that calls sendErrorReply sends this error, and
// QtDBus drops the slot's return value.
const QString kNoSecrets = QStringLiteral("org.freedesktop.NetworkManager.SecretAgent.NoSecrets");
const QString kPermissionDenied =
    QStringLiteral("org.freedesktop.NetworkManager.SecretAgent.PermissionDenied");

// The name NetworkManager knows this agent by.
const QString kIdentifier = QStringLiteral("org.corvano.vantrel.dialer");

// The settings whose secret is the login of a dial-up line.
bool isLineSetting(const QString& settingName) {
    return settingName == QLatin1String("gsm") || settingName == QLatin1String("cdma") ||
           settingName == QLatin1String("pppoe");
}

}  // namespace

NetworkManagerSecretAgent::NetworkManagerSecretAgent(QDBusConnection bus, LoginSource login,
                                                     QObject* parent)
    : QObject(parent), bus_(std::move(bus)), login_(std::move(login)) {
    // Done before start exports the object, so QtDBus can marshal the NmSettings arguments and
    // return value of the slots.
    NB::registerTypes();
}

NetworkManagerSecretAgent::~NetworkManagerSecretAgent() {
    // On a disconnected bus start never exported the object, so there is nothing to unregister.
    if (!bus_.isConnected()) return;
    bus_.unregisterObject(QString::fromLatin1(NB::kAgentPath));
}

bool NetworkManagerSecretAgent::start() {
    if (!bus_.isConnected()) return false;
    if (!bus_.registerObject(QString::fromLatin1(NB::kAgentPath), this,
                             QDBusConnection::ExportAllSlots))
        return false;
    // Only registrations are watched, so each time NetworkManager's name appears, Register is sent
    // again; the object is already exported by then and can be asked at once.
    watcher_ = std::make_unique<QDBusServiceWatcher>(QString::fromLatin1(NB::kService), bus_,
                                                     QDBusServiceWatcher::WatchForRegistration);
    connect(watcher_.get(), &QDBusServiceWatcher::serviceRegistered, this,
            &NetworkManagerSecretAgent::registerWithManager);
    // The first attempt goes out now in case NetworkManager already runs, since the watcher
    // reports only names registered later.
    registerWithManager();
    return true;
}

void NetworkManagerSecretAgent::registerWithManager() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(NB::kService), QString::fromLatin1(NB::kAgentManagerPath),
        QString::fromLatin1(NB::kAgentManager), QStringLiteral("Register"));
    call << kIdentifier;
    // Without NetworkManager the call fails; it is made again when NetworkManager appears.
    bus_.asyncCall(call);
}

bool NetworkManagerSecretAgent::fromNetworkManager() {
    // The unique bus name of the caller; message() is valid only while a D-Bus call is being
    // handled.
    const QString sender = message().service();
    // Asked synchronously of the bus daemon; when nothing owns NetworkManager's name the owner is
    // empty and every caller is refused.
    const QString owner = bus_.interface()->serviceOwner(QString::fromLatin1(NB::kService)).value();
    return !owner.isEmpty() && sender == owner;
}

NmSettings NetworkManagerSecretAgent::GetSecrets(const NmSettings& connection,
                                                 const QDBusObjectPath& /*path*/,
                                                 const QString& settingName,
                                                 const QStringList& /*hints*/, uint /*flags*/) {
    if (!fromNetworkManager()) {
        sendErrorReply(kPermissionDenied, QStringLiteral("Only NetworkManager may ask"));
        emit asked(NB::profileId(connection), settingName, false);
        return {};
    }
    // The login is fetched anew on each request, so a changed password or profile applies to the
    // next ask.
    const Login login = login_();
    // An empty entry is never ours; otherwise it would equal the empty id of a profile that lacks
    // one. Example: entry "Line1" matches a profile whose id or uuid is "Line1".
    const bool ours = !login.entry.isEmpty() && (NB::profileId(connection) == login.entry ||
                                                 NB::profileUuid(connection) == login.entry);
    // Refused as well for another setting of our own profile, or when no password is set.
    if (!ours || !isLineSetting(settingName) || login.password.isEmpty()) {
        sendErrorReply(kNoSecrets, QStringLiteral("No secrets for this connection"));
        emit asked(NB::profileId(connection), settingName, false);
        return {};
    }
    // Counted before the reply goes out; read through answered().
    ++answered_;
    emit asked(NB::profileId(connection), settingName, true);
    NmSettings secrets;
    // The reply holds only the setting that was asked for, with only its password key, e.g.
    // {"gsm": {"password": ...}}.
    secrets[settingName].insert(QStringLiteral("password"), login.password);
    return secrets;
}

void NetworkManagerSecretAgent::CancelGetSecrets(const QDBusObjectPath&, const QString&) {
    // Requests are answered at once: none is ever pending.
}

void NetworkManagerSecretAgent::SaveSecrets(const NmSettings&, const QDBusObjectPath&) {
    // The program keeps its own copy in its secret store; NetworkManager's are not kept.
}

// Nothing to delete: this agent never keeps any secret.
void NetworkManagerSecretAgent::DeleteSecrets(const NmSettings&, const QDBusObjectPath&) {}

}  // namespace vantrel
