#pragma once

#include <QString>
#include <optional>

namespace vantrel {

// A server that keeps redirecting is broken or hostile; browsers give up at about 20 too.
inline constexpr int kMaxRedirects = 20;

// The address a "Location:" value leads to from `current`: absolute, scheme-relative
// ("//host/x"), host-relative ("/x") or relative to the current folder ("x", "../x").
// nullopt when the location is empty or does not make an address.
std::optional<QString> RedirectTarget(const QString& current, const QString& location);

}  // namespace vantrel
