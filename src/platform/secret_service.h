#pragma once

#include <QString>
#include <optional>

namespace vantrel {

// The desktop's Secret Service (org.freedesktop.secrets) on the session bus, through libsecret.
// Each secret is an item of the schema "org.vantrel.Secret" whose one attribute "key" names
// it, kept in the user's default collection. Calls block until the service answers; storing
// into a locked collection may make the desktop ask the user to unlock it.
// Errors carry the service's reason, never the secret.
class SecretService {
public:
    // Whether a Secret Service answers on the session bus. Comes back at once when there is
    // no session bus or nothing on it owns or can start the service, so a session without
    // a desktop never waits for a bus to be launched or a call to time out.
    static bool answers(QString* error = nullptr);

    // True when the service was asked; `secret` is then nullopt when nothing is stored
    // under `key`. False, with the reason, when the service could not be asked.
    bool lookup(const QString& key, std::optional<QString>* secret, QString* error = nullptr) const;
    bool store(const QString& key, const QString& secret, QString* error = nullptr) const;
    // True also when nothing was stored under `key`.
    bool clear(const QString& key, QString* error = nullptr) const;
};

}  // namespace vantrel
