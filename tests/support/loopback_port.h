#pragma once

#include <QtGlobal>

namespace vantrel::test {

// A TCP port on 127.0.0.1 on which nothing listens: bound to port 0, read back and released.
// Connecting to it is refused at once, and a server started soon after can usually bind it
// (another process may take it in between, so a caller that binds it retries on failure).
quint16 unusedLoopbackPort();

}  // namespace vantrel::test
