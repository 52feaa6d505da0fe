#pragma once

#include <QObject>
#include <QStringList>

#include "shell/wall_minute.h"

namespace vantrel {

class Confirmations;
class DialUpLink;
class ExternalDialer;

// What happens when the downloads are done, or at a time the user set: hanging up the
// dial-up connection, closing the program, shutting the machine down or hibernating it.
//
// The tool bar offers each of hanging up and shutting down once (until the program exits),
// always (saved) and at a time of day (saved). The timed ones come due only within two
// minutes of their time: a machine that slept through the time does not shut down when it
// wakes hours later, and no minute fires twice (the tracker passes each minute once).
class EndOfQueue : public QObject {
    Q_OBJECT

public:
    enum class Power { kNone, kPowerOff, kHibernate };
    enum class Reason { kExitWhenDone, kExitAt, kShutdownOnce };
    struct CloseRequest {
        Reason reason = Reason::kExitWhenDone;
        Power power = Power::kNone;
        // The program closes (it keeps running after hibernating when it exits for
        // ShutdownOnExit with Hibernate).
        bool quit = true;
        // A shut-down exit: the program closes without asking whether to quit.
        bool shutdownExit = false;
    };

    EndOfQueue(Confirmations& confirmations, DialUpLink& dialUp, ExternalDialer& externalDialer,
               QObject* parent = nullptr);

    // --- The tool bar's choices -------------------------------------------------------------
    // "once" and "always" of one button exclude each other; "at" stands beside them.
    bool hangUpOnce() const { return hangUpOnce_; }
    void setHangUpOnce(bool on);
    void setHangUpAlways(bool on);
    void setHangUpAt(bool on, double time);
    bool shutdownOnce() const { return shutdownOnce_; }
    void setShutdownOnce(bool on);
    // ExitWhenDone and ShutdownOnExit together.
    void setShutdownAlways(bool on);
    void setShutdownAt(bool on, double time);

    // An add command asked to exit once its download is done, and it is.
    void exitWhenDoneRequested() { commandExitWhenDone_ = true; }

    // --- When it happens --------------------------------------------------------------------
    // Nothing runs any more, and nothing is due to start.
    void queueDone(bool lastStoppedByUser);
    // The tick passed the minutes (after, upTo].
    void minutesPassed(WallMinute after, WallMinute upTo);
    // Hangs up: asks (item 8), then runs ExtDialerHangup or hangs up every dial-up connection.
    void hangUp();
    bool exitInProgress() const { return exitInProgress_; }

signals:
    // Stop everything, as "Stop All" (a timed hang-up), or at least start nothing more.
    void stopAllRequested();
    void stopStartingRequested();
    void closeRequested(const vantrel::EndOfQueue::CloseRequest& request);
    // Saved choices changed: the named settings are to be written now.
    void settingsChanged(const QStringList& names);

private:
    void exitFor(Reason reason);

    Confirmations& confirmations_;
    DialUpLink& dialUp_;
    ExternalDialer& externalDialer_;
    bool hangUpOnce_ = false;
    bool shutdownOnce_ = false;
    bool commandExitWhenDone_ = false;
    bool exitInProgress_ = false;
};

}  // namespace vantrel

Q_DECLARE_METATYPE(vantrel::EndOfQueue::CloseRequest)
