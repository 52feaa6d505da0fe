#pragma once

#include <functional>
#include <memory>

#include "dialup/dial_up_queue_link.h"
#include "platform/dial_up_backend.h"
#include "shell/dial_up_link.h"

namespace vantrel {

class NetworkManagerDialUp;
class NetworkManagerSecretAgent;

// The running program's dial-up line: NetworkManager on the system bus, dialled by the dialer
// when the queue asks for the line, and the secret agent that gives NetworkManager the line's
// password when it asks. Nothing talks to the bus before the queue first asks, so
// a program that never dials (DialUp off, no hang-up at the end) never reaches NetworkManager.
class NetworkDialUpLink : public DialUpLink {
public:
    explicit NetworkDialUpLink(DialUpQueueLink::Queue queue);
    ~NetworkDialUpLink() override;

    bool connectionUp() override;
    void dial(std::function<void(bool up)> done) override;
    bool hasConnections() override;
    void hangUpAll() override;

    // The system's connection profiles, for the options' "Select connection:"; `found` is
    // false when NetworkManager is not on the bus.
    void listProfiles(std::function<void(const QList<DialProfile>& profiles, bool found)> done);

    // Called once with the dialer when it is made: a front end with windows shows it.
    void whenDialerMade(std::function<void(Dialer&)> show) { dialerMade_ = std::move(show); }

private:
    DialUpQueueLink& link();

    DialUpQueueLink::Queue queue_;
    std::function<void(Dialer&)> dialerMade_;
    std::unique_ptr<NetworkManagerDialUp> backend_;
    std::unique_ptr<NetworkManagerSecretAgent> agent_;
    std::unique_ptr<DialUpQueueLink> link_;
};

}  // namespace vantrel
