/*
 * Sends one request to the instance listening in `folder` and waits for its four-byte answer;
 * connecting, writing and reading all share a single deadline.
 */
#include "platform/instance_client.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

#include "platform/instance_protocol.h"

namespace vantrel::InstanceClient {

std::optional<int> send(const QString& folder, int kind, const QString& text, int timeoutMs) {
    // Each wait below gets only the time left, so the whole exchange stays within timeoutMs.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(folder + InstanceProtocol::socketName());
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) return std::nullopt;

    socket.write(InstanceProtocol::encodeRequest({kind, text}));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            return std::nullopt;

    QByteArray answer;
    // The answer may arrive in pieces; reading stops once four bytes are in.
    while (answer.size() < 4) {
        if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return std::nullopt;
        answer += socket.readAll();
    }
    return InstanceProtocol::parseAnswer(answer);
}

}  // namespace vantrel::InstanceClient
