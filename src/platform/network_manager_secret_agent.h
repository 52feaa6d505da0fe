#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/network_manager_types.h"

class QDBusServiceWatcher;

namespace vantrel {

// Answers NetworkManager when it needs the password of the dial-up profile: the program's
// own login for the line (DialPassword) reaches NetworkManager only this way, at the moment
// it asks, and is never written into the profile.
//
// Only NetworkManager itself is answered, only for the configured profile and only for the
// settings of dial-up lines; everything else is told there are no secrets here, so that the
// desktop's own agent answers instead.
class NetworkManagerSecretAgent : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.SecretAgent")

public:
    struct Login {
        QString entry;  // the profile's id or uuid
        QString password;
    };
    using LoginSource = std::function<Login()>;

    NetworkManagerSecretAgent(QDBusConnection bus, LoginSource login, QObject* parent = nullptr);
    ~NetworkManagerSecretAgent() override;

    // Exports the agent and registers it with NetworkManager, now and whenever NetworkManager
    // starts again. False when the object could not be exported.
    bool start();

    // How many times a password was handed out, for the log and for tests.
    int answered() const { return answered_; }

public slots:
    NmSettings GetSecrets(const NmSettings& connection, const QDBusObjectPath& path,
                          const QString& settingName, const QStringList& hints, uint flags);
    void CancelGetSecrets(const QDBusObjectPath& path, const QString& settingName);
    void SaveSecrets(const NmSettings& connection, const QDBusObjectPath& path);
    void DeleteSecrets(const NmSettings& connection, const QDBusObjectPath& path);

signals:
    // A request was answered with a password (true) or refused (false), with what was asked.
    void asked(const QString& profile, const QString& settingName, bool answered);

private:
    void registerWithManager();
    bool fromNetworkManager();

    QDBusConnection bus_;
    LoginSource login_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    int answered_ = 0;
};

}  // namespace vantrel
