#pragma once

#include <QDBusObjectPath>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace vantrel {

// A connection profile as NetworkManager sends it (a{sa{sv}}): setting name to its values.
using NmSettings = QMap<QString, QVariantMap>;

namespace NetworkManagerBus {

inline constexpr const char* kService = "org.freedesktop.NetworkManager";
inline constexpr const char* kManagerPath = "/org/freedesktop/NetworkManager";
inline constexpr const char* kManager = "org.freedesktop.NetworkManager";
inline constexpr const char* kSettingsPath = "/org/freedesktop/NetworkManager/Settings";
inline constexpr const char* kSettings = "org.freedesktop.NetworkManager.Settings";
inline constexpr const char* kConnection = "org.freedesktop.NetworkManager.Settings.Connection";
inline constexpr const char* kActive = "org.freedesktop.NetworkManager.Connection.Active";
inline constexpr const char* kDevice = "org.freedesktop.NetworkManager.Device";
inline constexpr const char* kAgentManagerPath = "/org/freedesktop/NetworkManager/AgentManager";
inline constexpr const char* kAgentManager = "org.freedesktop.NetworkManager.AgentManager";
inline constexpr const char* kAgentPath = "/org/freedesktop/NetworkManager/SecretAgent";
inline constexpr const char* kAgent = "org.freedesktop.NetworkManager.SecretAgent";
inline constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// Makes NmSettings known to QtDBus; safe to call more than once.
void registerTypes();

// An object path list (ao) wherever QtDBus left it: plain, or still marshalled in a variant.
QList<QDBusObjectPath> objectPaths(const QVariant& value);

// The "id" and "uuid" of a profile's "connection" setting.
QString profileId(const NmSettings& settings);
QString profileUuid(const NmSettings& settings);
QString profileType(const NmSettings& settings);

}  // namespace NetworkManagerBus

}  // namespace vantrel

Q_DECLARE_METATYPE(vantrel::NmSettings)
