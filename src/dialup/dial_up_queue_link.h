#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "dialup/dialer.h"
#include "dialup/dialer_host.h"

namespace vantrel {

// The dial-up line as the download queue asks for it: is a line up, dial and say when it is
// up (or given up), are there lines to hang up, hang them up. The attempts, pauses and
// redials stay the dialer's; this class keeps the queue's waiting answers and tells the
// dialer what the queue holds.
class DialUpQueueLink : public DialerHost {
public:
    // The queue's side, as functions: the queue's own classes stay unknown here.
    struct Queue {
        std::function<bool()> downloadsRunning;
        // The line came back after a drop: running downloads reconnect where they stood.
        std::function<void()> resumeRunning;
        std::function<void(const QString&)> showStatus;
        std::function<void(const QString&)> showMessage;
    };

    DialUpQueueLink(DialUpBackend& backend, Queue queue, Dialer::MonotonicClock clock);

    bool connectionUp() const { return dialer_.connectionUp(); }
    // Dials unless a dial is under way; `done(true)` once the line is up, `done(false)` when
    // dialling was given up or cancelled. Every waiting `done` is answered once.
    void dial(std::function<void(bool up)> done);
    bool hasConnections() const { return dialer_.ConnectionCount() > 0; }
    // Every line that counts as dial-up, the one dialled here among them.
    void hangUpAll();

    // For the dialer's window.
    Dialer& dialer() { return dialer_; }

    bool downloadsWaiting() const override;
    void startParked() override;
    void resumeRunning() override;
    void dropParked() override;
    void showStatus(const QString& text) override;
    void showMessage(const QString& text) override;

private:
    void answerWaiting(bool up);

    DialUpBackend& backend_;
    Queue queue_;
    QList<std::function<void(bool up)>> waiting_;
    Dialer dialer_;
};

}  // namespace vantrel
