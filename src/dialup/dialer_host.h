#pragma once

#include <QString>

namespace vantrel {

// What the dialer asks of the queue that parks downloads while the line is down.
class DialerHost {
public:
    virtual ~DialerHost() = default;

    // Downloads run, or wait for the line.
    virtual bool downloadsWaiting() const = 0;
    // The line is up: the downloads that waited for it start.
    virtual void startParked() = 0;
    // The line came back after a drop: downloads that were running restart their connections
    // from where each one stood.
    virtual void resumeRunning() = 0;
    // Dialling was given up: the downloads that waited stop waiting.
    virtual void dropParked() = 0;
    // The first panel of the status bar.
    virtual void showStatus(const QString& text) = 0;
    // A warning for the user, once.
    virtual void showMessage(const QString& text) = 0;
};

}  // namespace vantrel
