#pragma once

#include <QString>
#include <atomic>

namespace vantrel {

class CookieStore;

// What every connection shares: filled from the settings as connections are configured,
// read by the workers in the event-loop thread. The traffic counter may be read anywhere.
struct ConnectionDefaults {
    static ConnectionDefaults& shared();

    // Bytes asked from the socket per read: large enough to keep events few at full speed.
    qint64 receiveBlockSize = 256 * 1024;
    QString userAgent;  // the setting UserAgent
    QString httpVersion = QStringLiteral("1.1");
    bool acceptGzip = false;              // the value AcceptGZip is "TRUE"
    CookieStore* cookies = nullptr;       // null: no cookie store in use
    std::atomic<qint64> trafficBytes{0};  // every byte any connection received
};

}  // namespace vantrel
