/*
 * Adapts the dialer to the download queue. Callers queue their answer callbacks through dial, and
 * the dialer reports back through the DialerHost methods. Those methods either forward to the
 * queue's functions or answer every queued callback at once. Each Queue function is optional and
 * is skipped when empty.
 */
#include "dialup/dial_up_queue_link.h"

#include <utility>

#include "common/settings_record.h"

namespace vantrel {

DialUpQueueLink::DialUpQueueLink(DialUpBackend& backend, Queue queue, Dialer::MonotonicClock clock)
    : backend_(backend), queue_(std::move(queue)), dialer_(backend, *this, std::move(clock)) {}

// The callback is queued before the dialer runs, so an answer the dialer gives at once, when a
// line is already up, reaches it too.
void DialUpQueueLink::dial(std::function<void(bool up)> done) {
    waiting_ << std::move(done);
    dialer_.startWithDialing();
}

void DialUpQueueLink::hangUpAll() {
    backend_.hangUpAll(CurrentSettings()->DialEntryName);
}

bool DialUpQueueLink::downloadsWaiting() const {
    // A pending answer counts as waiting, so the dialer keeps its attempts going even while no
    // download runs yet.
    return !waiting_.isEmpty() || (queue_.downloadsRunning && queue_.downloadsRunning());
}

void DialUpQueueLink::startParked() {
    answerWaiting(true);
}

void DialUpQueueLink::resumeRunning() {
    if (queue_.resumeRunning) queue_.resumeRunning();
}

void DialUpQueueLink::dropParked() {
    answerWaiting(false);
}

void DialUpQueueLink::showStatus(const QString& text) {
    if (queue_.showStatus) queue_.showStatus(text);
}

void DialUpQueueLink::showMessage(const QString& text) {
    if (queue_.showMessage) queue_.showMessage(text);
}

void DialUpQueueLink::answerWaiting(bool up) {
    // An answer may ask for another dial: that one waits for the next outcome.
    const auto answers = std::exchange(waiting_, {});
    for (const auto& done : answers)
        done(up);
}

}  // namespace vantrel
