#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace vantrel {

// Where a streaming address is tried next when a protocol does not answer: RTSP moves on to
// other ports, an MMS address to MMS over TCP and RTSP, MMS over TCP back to RTSP. Each
// protocol and port is tried at most once per attempt: where the related moves come back to a
// pair already tried, the attempt has failed (the caller counts it under Attempts and starts
// the next one with a fresh chain).
class StreamFallback {
public:
    enum class Protocol { kMmsHttp, kMmsTcp, kRtsp };
    enum class Failure {
        kRefused,      // the connection was refused
        kTimedOut,     // the connection or the answer timed out
        kNotFound,     // 404, or 403 after a header
        kClosedEmpty,  // closed without delivering anything
    };
    // The ports of the chain; tests give their own, as they cannot own 554 or 80.
    struct Ports {
        int rtsp = 554;
        int rtspAlternate = 7070;
        int rtspProxy = 8080;
        int http = 80;
        int mmsTcp = 1755;
    };
    struct Step {
        Protocol protocol;
        int port;
        friend bool operator==(const Step&, const Step&) = default;
    };

    StreamFallback(Step start, Ports ports) : ports_(ports) { tried_.append(start); }

    // The next protocol and port after `failure` of the last one tried; empty when there is
    // none left in this attempt.
    std::optional<Step> next(Failure failure);
    const QList<Step>& tried() const { return tried_; }

private:
    std::optional<Step> related(const Step& current, Failure failure) const;

    Ports ports_;
    QList<Step> tried_;
};

}  // namespace vantrel
