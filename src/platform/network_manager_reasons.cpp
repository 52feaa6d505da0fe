/*
 * Turns NetworkManager's state and reason numbers and D-Bus error names into DialFailure values
 * and progress text. endOfActivation looks a device reason up first and an active-connection
 * reason second, falling back to Other; dbusError sorts by error name; deviceStateText gives a
 * progress line for some device states; isDialUpType names the profile types that count as
 * dial-up.
 */
#include "platform/network_manager_reasons.h"

#include <QStringList>
#include <span>

namespace vantrel::NetworkManagerReasons {

namespace {

using K = DialFailureKind;

// One table row: the reason number NetworkManager sends, its failure kind and its text.
struct Reason {
    uint number;
    K kind;
    const char* text;
};

// NMDeviceStateReason: the ones a dial-up line meets. A device reason says more than the
// active connection's, so it decides when it is one of these.
constexpr Reason kDeviceReasons[] = {
    {4, K::LinkFailed, "The device could not be readied for configuration"},
    {5, K::LinkFailed, "No IP configuration could be obtained"},
    {6, K::LinkFailed, "The IP configuration is no longer valid"},
    {7, K::SecretsRefused, "Secrets were required, but not provided"},
    {12, K::LinkFailed, "The PPP service failed to start"},
    {13, K::Dropped, "The PPP service disconnected"},
    {14, K::LinkFailed, "The PPP service failed"},
    {23, K::ModemBusy, "The line is busy"},
    {24, K::NoCarrier, "No dial tone"},
    {25, K::NoCarrier, "No carrier could be established"},
    {26, K::ConnectTimeout, "The dialing request timed out"},
    {27, K::LinkFailed, "The dialing attempt failed"},
    {28, K::LinkFailed, "The modem could not be initialised"},
    {29, K::LinkFailed, "The access point name could not be selected"},
    {30, K::ConnectTimeout, "The modem is not searching for networks"},
    {31, K::PermissionDenied, "Registration with the network was denied"},
    {32, K::ConnectTimeout, "Registration with the network timed out"},
    {33, K::LinkFailed, "Registration with the network failed"},
    {34, K::SecretsRefused, "The PIN check failed"},
    {36, K::DeviceRemoved, "The device was removed"},
    {38, K::UnknownProfile, "The connection profile was removed"},
    {40, K::NoCarrier, "The carrier was lost"},
    {43, K::DeviceRemoved, "The modem could not be found"},
    {44, K::ConnectTimeout, "The Bluetooth connection failed or timed out"},
    {45, K::SecretsRefused, "No SIM card is inserted"},
    {46, K::SecretsRefused, "The SIM card needs its PIN"},
    {47, K::SecretsRefused, "The SIM card needs its PUK"},
    {48, K::SecretsRefused, "The SIM card is not the right one"},
    {52, K::ServiceMissing, "ModemManager is not running"},
    {57, K::LinkFailed, "The modem failed or is no longer available"},
    {59, K::SecretsRefused, "The SIM PIN was wrong"},
};

// NMActiveConnectionStateReason, all of them.
constexpr Reason kActiveReasons[] = {
    {0, K::LinkFailed, "The connection ended for an unknown reason"},
    {1, K::LinkFailed, "The connection ended"},
    {2, K::Other, "The connection was taken down by a user"},
    {3, K::LinkFailed, "The device was disconnected"},
    {4, K::LinkFailed, "The service of the connection stopped"},
    {5, K::LinkFailed, "The IP configuration was not valid"},
    {6, K::ConnectTimeout, "The connection attempt timed out"},
    {7, K::ConnectTimeout, "The service of the connection took too long to start"},
    {8, K::LinkFailed, "The service of the connection failed to start"},
    {9, K::SecretsRefused, "Secrets were required, but not provided"},
    {10, K::LoginFailed, "The login failed"},
    {11, K::UnknownProfile, "The connection profile was removed"},
    {12, K::LinkFailed, "A connection it depends on failed"},
    {13, K::LinkFailed, "The device could not be created"},
    {14, K::DeviceRemoved, "The device was removed"},
};

// A linear scan; a number absent from the table gives nullptr.
const Reason* find(std::span<const Reason> table, uint number) {
    for (const Reason& reason : table)
        if (reason.number == number) return &reason;
    return nullptr;
}

// The code of the failure is the reason number written in decimal.
DialFailure failure(const Reason& reason) {
    return {reason.kind, QString::number(reason.number), QString::fromLatin1(reason.text)};
}

// Types without a name of their own read "Device".
QString deviceTypeName(uint type) {
    switch (type) {
        case 1:
            return QStringLiteral("Ethernet");
        case 2:
            return QStringLiteral("Wi-Fi");
        case 5:
            return QStringLiteral("Bluetooth");
        case 8:
            return QStringLiteral("Modem");
        case 12:
            return QStringLiteral("ADSL");
        case 23:
            return QStringLiteral("PPP");
        default:
            return QStringLiteral("Device");
    }
}

}  // namespace

// Example: device reason 23 with active reason 1 gives ModemBusy, code "23". A device reason of 0,
// sent when none was heard, is not in its table, so active reason 1 gives LinkFailed. An active
// reason of 99 gives Other, code "99".
DialFailure endOfActivation(uint activeReason, uint deviceReason) {
    if (const Reason* device = find(kDeviceReasons, deviceReason)) return failure(*device);
    if (const Reason* active = find(kActiveReasons, activeReason)) return failure(*active);
    return {K::Other, QString::number(activeReason),
            QStringLiteral("The connection ended for a reason NetworkManager did not name")};
}

// The kind is chosen by the error name; suffix tests take an error of any namespace. A name
// matching none keeps Other, and the code is always the error name itself.
DialFailure dbusError(const QString& name, const QString& message) {
    K kind = K::Other;
    if (name.endsWith(QLatin1String(".PermissionDenied")) ||
        name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied"))
        kind = K::PermissionDenied;
    else if (name.endsWith(QLatin1String(".UnknownConnection")))
        kind = K::UnknownProfile;
    else if (name.endsWith(QLatin1String(".UnknownDevice")))
        kind = K::DeviceRemoved;
    else if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
             name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        kind = K::ServiceMissing;
    else if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
             name == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
        kind = K::ConnectTimeout;
    return {kind, name, message};
}

// States not listed give empty text, which the caller drops; deviceName is empty when the device's
// properties could not be read.
QString deviceStateText(uint state, const QString& deviceName, uint deviceType) {
    switch (state) {
        case kDevicePrepare:
            return QStringLiteral("Opening Port");
        case kDeviceConfig:
            return QStringLiteral("Using Device: ") + deviceName + QStringLiteral(" - ") +
                   deviceTypeName(deviceType);
        case kDeviceNeedAuth:
            return QStringLiteral("Validating User/Password/Domain");
        case kDeviceIpConfig:
            return QStringLiteral("Project");
        case kDeviceIpCheck:
            return QStringLiteral("Calculating Link speed");
        case kDeviceSecondaries:
            return QStringLiteral("All Required Devices Connected");
        default:
            return {};
    }
}

// An exact, case-sensitive match against the type from the profile settings; the list is built on
// first use.
bool isDialUpType(const QString& type) {
    static const QStringList kTypes{QStringLiteral("gsm"), QStringLiteral("cdma"),
                                    QStringLiteral("pppoe"), QStringLiteral("bluetooth")};
    return kTypes.contains(type);
}

}  // namespace vantrel::NetworkManagerReasons
