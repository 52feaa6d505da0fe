#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace vantrel {

// A server that keeps redirecting is broken or hostile; browsers give up at about 20 too.
inline constexpr int kMaxRedirects = 20;

// The address a "Location:" value (its bytes as the server sent them) leads to from
// `current`: absolute, scheme-relative ("//host/x"), host-relative ("/x") or relative to the
// current folder ("x", "../x"). Bytes outside ASCII are the server's own bytes of the path
// (UTF-8 mostly) and are escaped one by one, never read as characters and encoded again.
// nullopt when the location is empty or does not make an address.
std::optional<QString> RedirectTarget(const QString& current, QByteArrayView location);

}  // namespace vantrel
