#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "shell/settings_store.h"

namespace vantrel {

class CookieStore;
class SecretStore;
struct TDataRec;

// The user's settings as every program of the package brings them up: the secret store, the
// settings files, the record published for the whole process, and the cookie store the
// connections share when the settings keep cookies (kept in the data folder, saved when this
// goes).
class UserSettings {
public:
    UserSettings();
    ~UserSettings();

    // Opens the secret store and the settings files, loads the record, lets `adjust` change
    // what this run decides for itself, and publishes the record. False (with the reason)
    // when the user's settings file cannot be read. A problem that leaves the record complete
    // (a password that could not move into the secret store) is logged and kept in
    // problem().
    bool load(const SettingsStore::LoadContext& context, QString* error,
              const std::function<void(TDataRec&)>& adjust = {});

    SecretStore& secrets() { return *secrets_; }
    SettingsStore& store() { return *store_; }
    const QString& problem() const { return problem_; }

private:
    std::unique_ptr<SecretStore> secrets_;
    std::unique_ptr<SettingsStore> store_;
    std::unique_ptr<CookieStore> cookies_;
    QString problem_;
};

}  // namespace vantrel
