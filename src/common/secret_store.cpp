// Placeholder until the secret store is built.
#include "common/secret_store.h"

namespace vantrel {

std::unique_ptr<SecretStore> SecretStore::open(const QString&) { return nullptr; }

}  // namespace vantrel
