#pragma once

#include <QString>
#include <optional>

namespace vantrel::InstanceClient {

// Hands one request to the instance listening in `folder` and waits for its answer.
// nullopt when no instance answers within `timeoutMs`.
std::optional<int> send(const QString& folder, int kind, const QString& text, int timeoutMs = 5000);

}  // namespace vantrel::InstanceClient
