/*
 * Decides whether a silent stream ended: RTSP by media time recorded, MMS by nearness to a known
 * duration, otherwise a time-out.
 */
#include "protocols/streaming/stream_silence.h"

namespace vantrel::StreamSilence {

Verdict rtsp(Cause cause, qint64 mediaMs) {
    const qint64 enough = cause == Cause::kReconnectFailed ? 10000 : 30000;
    return mediaMs > enough ? Verdict::kComplete : Verdict::kTimedOut;
}

Verdict mms(qint64 mediaMs, qint64 durationMs) {
    return durationMs > 0 && mediaMs >= durationMs - 2000 ? Verdict::kComplete : Verdict::kTimedOut;
}

}  // namespace vantrel::StreamSilence
