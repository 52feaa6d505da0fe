#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

#include "protocols/http_client.h"
#include "support/wait_until.h"

namespace vantrel::test {

// Follows one worker and writes down, in order, everything it signals: "header <status>",
// "data", "done <code>", and every status line as "<kind>: <text>". Body bytes are collected
// apart. Consecutive data blocks count as one "data" event, so the order reads the same
// whatever the network's packet sizes.
class HttpClientRecorder {
public:
    explicit HttpClientRecorder(THTTPClient& client) : client_(client) {
        QObject::connect(&client, &THTTPClient::OnHeader, [this] {
            events << QStringLiteral("header %1").arg(client_.StatusCode());
        });
        QObject::connect(&client, &THTTPClient::OnData, [this](const char* data, qint64 length) {
            body.append(data, length);
            if (events.isEmpty() || events.last() != QLatin1String("data")) events << "data";
        });
        QObject::connect(&client, &THTTPClient::OnDone, [this](int code) {
            events << QStringLiteral("done %1").arg(code);
            ++doneCount;
        });
        QObject::connect(&client, &THTTPClient::OnStatus,
                         [this](const QString& text, int flags, int kind) {
                             statusLines << QStringLiteral("%1: %2").arg(kind).arg(text);
                             if (kind == THTTPClient::kProtocolText) protocolFlags << flags;
                         });
    }

    // Spins the event loop until the transfer's OnDone (or the time-out).
    bool waitForDone(int timeoutMs = 10000) {
        return waitUntil([this] { return doneCount > 0; }, timeoutMs);
    }

    QStringList finalLines() const {
        static const QRegularExpression finalKind(QStringLiteral("^2: "));
        return statusLines.filter(finalKind);
    }

    QStringList events;
    QStringList statusLines;
    QList<int> protocolFlags;
    QByteArray body;
    int doneCount = 0;

private:
    THTTPClient& client_;
};

}  // namespace vantrel::test
