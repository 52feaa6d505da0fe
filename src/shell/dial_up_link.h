#pragma once

#include <functional>

namespace vantrel {

// The dial-up connection as the queue sees it (DialUp). Dialling itself, with its window and
// its redials, belongs to the dialer; until it is there, nothing is dialled and the network
// counts as up.
class DialUpLink {
public:
    virtual ~DialUpLink() = default;

    // A dial-up connection is up.
    virtual bool connectionUp() { return true; }
    // Dials (the dialer window); `done` tells whether the connection came up.
    virtual void dial(std::function<void(bool up)> done) { done(true); }
    // Whether any dial-up connection exists to hang up.
    virtual bool hasConnections() { return false; }
    virtual void hangUpAll() {}
};

}  // namespace vantrel
