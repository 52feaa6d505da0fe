#pragma once

#include <QtGlobal>

namespace vantrel {

// What a silent stream means. A live or on-demand stream that stops sending is usually over:
// an RTSP recording with enough media already counts as complete ("Stream timeout
// happened."), and so does a Windows Media stream whose position is within two seconds of its
// end. Anything else is an ordinary time-out.
namespace StreamSilence {

enum class Cause { kTimeOut, kReconnectFailed };
enum class Verdict { kTimedOut, kComplete };

// RTSP: more than 30 s of media (10 s when a reconnection failed) makes a silence an end.
Verdict rtsp(Cause cause, qint64 mediaMs);
// MMS: a position within 2000 ms of a known duration makes a silence an end.
Verdict mms(qint64 mediaMs, qint64 durationMs);

}  // namespace StreamSilence

}  // namespace vantrel
