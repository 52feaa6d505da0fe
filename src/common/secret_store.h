#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace vantrel {

// Where passwords live: never in the settings file, the download list or an index.
// Keys name the owner of a secret, for example "settings/HTTPProxPswd" or
// "job/17/Password". Secrets are never written to any log.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The desktop's Secret Service when one answers; otherwise a file of mode 0600 at
    // `fallbackFile` (in the data folder).
    static std::unique_ptr<SecretStore> open(const QString& fallbackFile);

    // nullopt when no secret is stored under `key`.
    virtual std::optional<QString> read(const QString& key) = 0;
    // Stores `secret` under `key`; an empty secret removes the key. False when the store
    // could not be written.
    virtual bool write(const QString& key, const QString& secret) = 0;
    virtual bool remove(const QString& key) = 0;

    // For the log and the about box: "Secret Service" or the fallback file's path.
    virtual QString description() const = 0;
};

}  // namespace vantrel
