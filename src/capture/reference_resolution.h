#pragma once

#include <QString>
#include <QStringView>

namespace vantrel {

// Resolves a reference found on a page against the page's address as RFC 3986 (section 5.2)
// does: "/x" is taken from the server's root, "../x" climbs a folder, "?q" keeps the path.
// The address is treated as text: nothing is escaped or unescaped, so what the page wrote
// reaches the server as written. The fragment is left off, since it never reaches a server.
// `reference` must not begin with a scheme (the caller keeps absolute addresses as they are);
// `base` must be absolute ("scheme://authority/path").
QString resolveReference(QStringView base, QStringView reference);

}  // namespace vantrel
