#pragma once

#include <QString>

namespace vantrel {

// The file name a "Content-Disposition:" value proposes, as one safe name for the target
// folder (a server's "../../x", "/etc/x" or "a/b" never leaves it), or empty when it
// proposes none. "filename*" (RFC 6266, UTF-8) wins over "filename"; surrounding quotes and
// stray characters are trimmed.
QString ContentDispositionFileName(const QString& value);

}  // namespace vantrel
