/*
 * Registers the profile map type with Qt's type systems once, unwraps object path lists from
 * property values, and reads the id, uuid and type fields of a profile's connection setting.
 */
#include "platform/network_manager_types.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>

namespace vantrel::NetworkManagerBus {

void registerTypes() {
    // A function-local static runs the registration once, even when the first callers run at the
    // same time.
    static const bool registered = [] {
        qDBusRegisterMetaType<NmSettings>();
        // Slots name the type by its alias; QtDBus finds their types by that name.
        qRegisterMetaType<NmSettings>("NmSettings");
        qRegisterMetaType<NmSettings>("vantrel::NmSettings");
        return true;
    }();
    (void)registered;
}

QList<QDBusObjectPath> objectPaths(const QVariant& value) {
    // A value still wrapped in a QDBusVariant is unwrapped and examined again.
    if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        return objectPaths(value.value<QDBusVariant>().variant());
    // A list that QtDBus left marshalled stays a QDBusArgument and is demarshalled here.
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        return qdbus_cast<QList<QDBusObjectPath>>(value.value<QDBusArgument>());
    return value.value<QList<QDBusObjectPath>>();
}

namespace {

QString connectionValue(const NmSettings& settings, const char* key) {
    // A missing setting or key yields an empty string.
    return settings.value(QStringLiteral("connection")).value(QLatin1String(key)).toString();
}

}  // namespace

QString profileId(const NmSettings& settings) {
    return connectionValue(settings, "id");
}

QString profileUuid(const NmSettings& settings) {
    return connectionValue(settings, "uuid");
}

QString profileType(const NmSettings& settings) {
    return connectionValue(settings, "type");
}

}  // namespace vantrel::NetworkManagerBus
