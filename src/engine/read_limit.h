#pragma once

#include <QObject>
#include <QtGlobal>
#include <functional>

namespace vantrel {

// A budget of bytes per second that connections read against: the speed limit of the whole
// program, or of one download. It sees every read of every connection that uses it and tells
// the connection when to stop reading; the connection waits until the budget has room again.
// It knows nothing of protocols: whatever reads a body counts through it.
class ReadLimit {
public:
    virtual ~ReadLimit() = default;

    // The most a connection should read at once now: what the budget has left, so that a
    // read never takes far more than the limit allows. Unlimited: `wanted`.
    virtual qint64 allowance(qint64 wanted) const = 0;
    // Counts `bytes` a connection has just read. False: the connection must stop reading
    // and wait for room (waitForRoom).
    virtual bool count(qint64 bytes) = 0;
    // Registers a held connection. `resume` runs when the budget has room again, as long as
    // `guard` lives; it returns false when the connection must stay held for another reason
    // (it is then asked again at the next chance).
    virtual void waitForRoom(QObject* guard, std::function<bool()> resume) = 0;
};

}  // namespace vantrel
