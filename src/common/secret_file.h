#pragma once

#include <QMap>
#include <QMutex>
#include <QString>

#include "common/secret_store.h"

namespace vantrel {

// The secret store of last resort, for sessions without a Secret Service: a file that only
// this user can read (mode 0600, in a folder of mode 0700). One secret per line, "key=secret",
// both percent-encoded UTF-8, so any text fits on one line. The file is read afresh on every
// call and replaced whole on every change, so a crash never leaves half a file and several
// stores on the same file agree. Safe to call from any thread.
class SecretFile : public SecretStore {
public:
    explicit SecretFile(QString path);

    std::optional<QString> read(const QString& key) override;
    bool write(const QString& key, const QString& secret) override;
    bool remove(const QString& key) override;
    QString description() const override { return path_; }

private:
    using Secrets = QMap<QString, QString>;
    // A missing file holds nothing; lines that do not parse are passed over. False when the
    // file exists but cannot be read, so that a change never overwrites secrets unseen.
    bool load(Secrets* secrets) const;
    bool save(const Secrets& secrets) const;

    QString path_;
    QMutex mutex_;
};

}  // namespace vantrel
