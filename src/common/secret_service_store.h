#pragma once

#include <QMutex>

#include "common/secret_file.h"
#include "platform/secret_service.h"

namespace vantrel {

// Secrets in the desktop's Secret Service. A secret that an earlier session without the
// service left in the fallback file moves into the service the first time it is read, and
// every change clears the file's copy, so no password stays in the file once the service
// can hold it. Failures of the service go to the program log (never the secret itself).
class SecretServiceStore : public SecretStore {
public:
    explicit SecretServiceStore(const QString& fallbackFile);

    std::optional<QString> read(const QString& key) override;
    bool write(const QString& key, const QString& secret) override;
    bool remove(const QString& key) override;
    QString description() const override;

private:
    SecretService service_;
    SecretFile file_;
    QMutex mutex_;  // keeps a move from the file whole against a write of the same key
};

}  // namespace vantrel
