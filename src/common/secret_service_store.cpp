/*
 * Keeps secrets in the desktop Secret Service and the fallback file in step with it. A read falls
 * back to the file when the service fails, and moves a secret found only in the file into the
 * service. Writes and removals also clear the file's copy. Each public method holds the mutex for
 * its whole run, and failures are logged with the action, the key and the reason.
 */
#include "common/secret_service_store.h"

#include "common/program_log.h"

namespace vantrel {

namespace {

// Always returns false, so callers can return or chain its result.
bool logFailure(const QString& what, const QString& key, const QString& reason) {
    WriteProgramLog(
        QStringLiteral("Secret Service: %1 of \"%2\" failed: %3").arg(what, key, reason));
    return false;
}

}  // namespace

SecretServiceStore::SecretServiceStore(const QString& fallbackFile) : file_(fallbackFile) {}

std::optional<QString> SecretServiceStore::read(const QString& key) {
    QMutexLocker lock(&mutex_);
    std::optional<QString> secret;
    QString error;
    if (!service_.lookup(key, &secret, &error)) {
        logFailure(QStringLiteral("lookup"), key, error);
        // A copy an earlier session left in the file is still the user's password.
        return file_.read(key);
    }
    if (secret) return secret;
    secret = file_.read(key);
    if (!secret) return std::nullopt;
    if (service_.store(key, *secret, &error))
        file_.remove(key);
    else
        logFailure(QStringLiteral("moving from the file"), key, error);
    return secret;
}

bool SecretServiceStore::write(const QString& key, const QString& secret) {
    if (secret.isEmpty()) return remove(key);
    QMutexLocker lock(&mutex_);
    QString error;
    if (!service_.store(key, secret, &error))
        return logFailure(QStringLiteral("store"), key, error);
    // An older password left in the file would otherwise outlive this one in the clear.
    return file_.remove(key);
}

bool SecretServiceStore::remove(const QString& key) {
    QMutexLocker lock(&mutex_);
    QString error;
    const bool cleared =
        service_.clear(key, &error) || logFailure(QStringLiteral("removal"), key, error);
    // The file is cleared even when the service failed, and the result is true only when both
    // succeeded.
    return file_.remove(key) && cleared;
}

QString SecretServiceStore::description() const {
    return QStringLiteral("Secret Service");
}

}  // namespace vantrel
