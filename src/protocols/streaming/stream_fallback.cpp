/*
 * Picks the next protocol and port to try after a failure, and keeps one attempt from trying any
 * pair twice. related maps the current step and a failure to one candidate; next applies it to the
 * last step in tried_, refuses a candidate tried already, and records each one it returns, so
 * calls must follow the failures in the order they happen.
 */
#include "protocols/streaming/stream_fallback.h"

namespace vantrel {

std::optional<StreamFallback::Step> StreamFallback::related(const Step& current,
                                                            Failure failure) const {
    const Ports& p = ports_;
    switch (current.protocol) {
        case Protocol::kRtsp:
            if (failure == Failure::kRefused) {
                // With the default ports, refusals walk 554, 7070, then 80; timeouts walk 554,
                // 8080, 80 and back to 554, which next refuses as tried.
                if (current.port == p.rtsp) return Step{Protocol::kRtsp, p.rtspAlternate};
                if (current.port == p.rtspAlternate) return Step{Protocol::kRtsp, p.http};
            }
            if (failure == Failure::kTimedOut) {
                if (current.port == p.rtsp) return Step{Protocol::kRtsp, p.rtspProxy};
                if (current.port == p.rtspProxy) return Step{Protocol::kRtsp, p.http};
                if (current.port == p.http) return Step{Protocol::kRtsp, p.rtsp};
            }
            // A connection failure on 80 or 554 tries Windows Media's own port.
            if ((failure == Failure::kRefused || failure == Failure::kTimedOut) &&
                (current.port == p.http || current.port == p.rtsp))
                return Step{Protocol::kMmsTcp, p.mmsTcp};
            return std::nullopt;
        case Protocol::kMmsHttp:
            if (failure == Failure::kNotFound && current.port == p.http)
                return Step{Protocol::kMmsTcp, p.mmsTcp};
            if ((failure == Failure::kRefused || failure == Failure::kTimedOut) &&
                (current.port == p.http || current.port == p.rtsp))
                return Step{Protocol::kMmsTcp, p.mmsTcp};
            return std::nullopt;
        case Protocol::kMmsTcp:
            // A return to RTSP on 554 ends the attempt when that pair was tried before.
            if (current.port == p.mmsTcp &&
                (failure == Failure::kClosedEmpty || failure == Failure::kRefused ||
                 failure == Failure::kTimedOut))
                return Step{Protocol::kRtsp, p.rtsp};
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<StreamFallback::Step> StreamFallback::next(Failure failure) {
    // tried_ is never empty, as the constructor puts the start step in it.
    auto step = related(tried_.last(), failure);
    // A move back to a protocol and port already tried would go round for ever.
    if (!step || tried_.contains(*step)) return std::nullopt;
    tried_.append(*step);
    return step;
}

}  // namespace vantrel
