/*
 * Chooses the store once: when SecretService::answers fails, the reason and the fallback path are
 * logged and the returned store keeps its secrets in that file.
 */
#include "common/secret_store.h"

#include "common/program_log.h"
#include "common/secret_file.h"
#include "common/secret_service_store.h"
#include "platform/secret_service.h"

namespace vantrel {

std::unique_ptr<SecretStore> SecretStore::open(const QString& fallbackFile) {
    QString reason;
    if (SecretService::answers(&reason)) return std::make_unique<SecretServiceStore>(fallbackFile);
    WriteProgramLog(
        QStringLiteral("Secret Service not used (%1); secrets go to %2").arg(reason, fallbackFile));
    return std::make_unique<SecretFile>(fallbackFile);
}

}  // namespace vantrel
