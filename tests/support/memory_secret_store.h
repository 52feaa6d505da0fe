#pragma once

#include <QMap>
#include <QString>

#include "common/secret_store.h"

namespace vantrel::test {

// A secret store in memory, for tests that must see what was stored and when.
class MemorySecretStore : public SecretStore {
public:
    std::optional<QString> read(const QString& key) override {
        const auto it = secrets.constFind(key);
        return it == secrets.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    bool write(const QString& key, const QString& secret) override {
        ++writes;
        if (failing) return false;
        if (secret.isEmpty())
            secrets.remove(key);
        else
            secrets.insert(key, secret);
        return true;
    }
    bool remove(const QString& key) override {
        if (failing) return false;
        return secrets.remove(key) > 0;
    }
    QString description() const override { return QStringLiteral("the test's secrets"); }

    QMap<QString, QString> secrets;
    int writes = 0;        // every write, those that failed too
    bool failing = false;  // writes and removals fail
};

}  // namespace vantrel::test
