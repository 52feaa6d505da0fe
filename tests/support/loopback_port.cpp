/*
 * Lets the system pick a free port for a throwaway loopback server, then releases it; returns 0
 * when listening fails.
 */
#include "support/loopback_port.h"

#include <QHostAddress>
#include <QTcpServer>

namespace vantrel::test {

quint16 unusedLoopbackPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace vantrel::test
