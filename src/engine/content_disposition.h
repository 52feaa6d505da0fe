#pragma once

#include <QByteArrayView>
#include <QString>

namespace vantrel {

// The file name a "Content-Disposition:" value proposes, as one safe name for the target
// folder (a server's "../../x", "/etc/x" or "a/b" never leaves it), or empty when it
// proposes none. The value is read as RFC 6266 writes it: parameters split at ";" outside
// quoted strings, quoted strings with their backslash escapes, "filename*" (RFC 8187:
// charset, language, percent-encoded bytes of UTF-8 or ISO-8859-1) preferred over
// "filename", whose bytes are UTF-8 where they form UTF-8 and Latin-1 otherwise.
QString ContentDispositionFileName(QByteArrayView value);

}  // namespace vantrel
