/*
 * Wraps the dial-up queue link around NetworkManager and builds it on first use. Every public call
 * goes through link(), which creates the bus backend, the secret agent and the queue link
 * together, then hands the new dialer to the callback set by whenDialerMade. listProfiles also
 * goes through link(), so asking for profiles reaches the bus too.
 */
#include "shell/network_dial_up_link.h"

#include <QDBusConnection>

#include "common/program_log.h"
#include "common/settings_record.h"
#include "platform/network_manager_dial_up.h"
#include "platform/network_manager_secret_agent.h"
#include "shell/clock.h"

namespace vantrel {

NetworkDialUpLink::NetworkDialUpLink(DialUpQueueLink::Queue queue) : queue_(std::move(queue)) {}

NetworkDialUpLink::~NetworkDialUpLink() = default;

void NetworkDialUpLink::listProfiles(
    std::function<void(const QList<DialProfile>&, bool found)> done) {
    link();
    NetworkManagerDialUp* backend = backend_.get();
    // Only the raw backend pointer is captured. Availability is read when the profile list
    // arrives, not when it is asked for.
    backend->listProfiles([backend, done = std::move(done)](const QList<DialProfile>& profiles) {
        done(profiles, backend->available());
    });
}

DialUpQueueLink& NetworkDialUpLink::link() {
    if (!link_) {
        const QDBusConnection bus = QDBusConnection::systemBus();
        backend_ = std::make_unique<NetworkManagerDialUp>(bus);
        // The line's password reaches NetworkManager only when it asks for it.
        agent_ = std::make_unique<NetworkManagerSecretAgent>(bus, [] {
            // Read again at each request, so NetworkManager gets the entry name and password last
            // applied in the options.
            const auto settings = CurrentSettings();
            return NetworkManagerSecretAgent::Login{settings->DialEntryName,
                                                    settings->DialPassword};
        });
        // A failed registration is only logged; the queue link is still built.
        if (!agent_->start())
            WriteProgramLog(QStringLiteral("Dial-up: the secret agent could not be registered"));
        link_ = std::make_unique<DialUpQueueLink>(*backend_, queue_,
                                                  [] { return Clock::system().monotonicMs(); });
        // Runs only here, while the link is being built. A callback set after the first call to
        // link() never receives the dialer.
        if (dialerMade_) dialerMade_(link_->dialer());
    }
    return *link_;
}

bool NetworkDialUpLink::connectionUp() {
    return link().connectionUp();
}

void NetworkDialUpLink::dial(std::function<void(bool up)> done) {
    link().dial(std::move(done));
}

bool NetworkDialUpLink::hasConnections() {
    return link().hasConnections();
}

void NetworkDialUpLink::hangUpAll() {
    link().hangUpAll();
}

}  // namespace vantrel
