#pragma once

// The FTP servers and proxies of the protocol tests, each a PeerServer with its own
// configuration: pyftpdlib and vsftpd (anonymous and "user"/"secret", read-only, passive),
// microsocks (SOCKS5, with or without a login), dante (SOCKS4) and tinyproxy (an HTTP proxy
// that also opens CONNECT tunnels, with or without a Basic login).

#include <QString>

#include "support/peer_server.h"

namespace vantrel::test {

inline constexpr const char* kPeerUser = "user";
inline constexpr const char* kPeerPassword = "secret";

// pyftpdlib serving `root` on `host` (127.0.0.1 or ::1); `bytesPerSecond` throttles each data
// connection (0: no limit). Anonymous users see `anonymousRoot` when one is given.
bool startPyftpdlib(PeerServer& server, const QString& root, const QString& host = "127.0.0.1",
                    int bytesPerSecond = 0, const QString& anonymousRoot = {});
// vsftpd serving `root` anonymously. It needs root and the "ftp" user.
bool startVsftpd(PeerServer& server, const QString& root);
bool vsftpdCanRun();

bool startMicrosocks(PeerServer& server, bool withLogin);
bool startDante(PeerServer& server);
bool startTinyproxy(PeerServer& server, bool withLogin);

}  // namespace vantrel::test
