/*
 * Decides what follows the end of the download queue or a set time of day: hanging up the
 * connection, or asking for the program to close, with or without powering off or hibernating. The
 * tool bar setters keep one-shot choices in members and saved choices in the settings record, and
 * each saved change is followed by settingsChanged naming the fields to write. queueDone and
 * minutesPassed read those choices. exitInProgress_ is set before closeRequested and never
 * cleared, so once a close was asked for, queueDone no longer hangs up and minutesPassed no longer
 * exits.
 */
#include "shell/end_of_queue.h"

#include "common/message_table.h"
#include "common/program_log.h"
#include "common/settings_record.h"
#include "shell/confirmations.h"
#include "shell/dial_up_link.h"
#include "shell/external_dialer.h"

namespace vantrel {

namespace {

// A time of day set for hanging up or exiting counts this long after it has come.
constexpr WallMinute kLatenessMinutes = 2;

// Copies the current settings record, lets `edit` change the copy, and publishes the whole copy as
// the new settings.
void change(const std::function<void(TDataRec&)>& edit) {
    TDataRec settings = *CurrentSettings();
    edit(settings);
    PublishSettings(settings);
}

// The set minute is due when its occurrence, as lastTimeOfDay places it against upTo, lies after
// `after` and at most kLatenessMinutes before upTo. For example, with after 600 and upTo 601, an
// occurrence at 601 passes (601 > 600, 0 <= 2), while one at 590 fails both tests.
bool timeCame(double time, WallMinute after, WallMinute upTo) {
    const WallMinute at = lastTimeOfDay(minuteOfDay(time), upTo);
    return at > after && upTo - at <= kLatenessMinutes;
}

}  // namespace

EndOfQueue::EndOfQueue(Confirmations& confirmations, DialUpLink& dialUp,
                       ExternalDialer& externalDialer, QObject* parent)
    : QObject(parent),
      confirmations_(confirmations),
      dialUp_(dialUp),
      externalDialer_(externalDialer) {}

void EndOfQueue::setHangUpOnce(bool on) {
    hangUpOnce_ = on;
    // Turning the one-shot hang-up on while the saved hang-up is set clears the saved one. Turning
    // it off leaves the settings alone.
    if (on && CurrentSettings()->HangUp) setHangUpAlways(false);
}

void EndOfQueue::setHangUpAlways(bool on) {
    // Switching "always" on drops the one-shot choice. Switching it off leaves hangUpOnce_ as it
    // is.
    if (on) hangUpOnce_ = false;
    change([on](TDataRec& s) { s.HangUp = on; });
    emit settingsChanged({QStringLiteral("HangUp")});
}

void EndOfQueue::setHangUpAt(bool on, double time) {
    change([on, time](TDataRec& s) {
        s.HangUpAtEnabled = on;
        s.HangUpAt = time;
    });
    emit settingsChanged({QStringLiteral("HangUpAtEnabled"), QStringLiteral("HangUpAt")});
}

void EndOfQueue::setShutdownOnce(bool on) {
    shutdownOnce_ = on;
    const auto settings = CurrentSettings();
    // The saved shutdown counts as on only when ExitWhenDone and ShutdownOnExit are both set, and
    // only then is it cleared here.
    if (on && settings->ExitWhenDone && settings->ShutdownOnExit) setShutdownAlways(false);
}

void EndOfQueue::setShutdownAlways(bool on) {
    if (on) shutdownOnce_ = false;
    change([on](TDataRec& s) { s.ExitWhenDone = s.ShutdownOnExit = on; });
    emit settingsChanged({QStringLiteral("ExitWhenDone"), QStringLiteral("ShutdownOnExit")});
}

void EndOfQueue::setShutdownAt(bool on, double time) {
    change([on, time](TDataRec& s) {
        s.ExitAtEnabled = on;
        s.ExitAt = time;
    });
    emit settingsChanged({QStringLiteral("ExitAtEnabled"), QStringLiteral("ExitAt")});
}

void EndOfQueue::queueDone(bool lastStoppedByUser) {
    const auto settings = CurrentSettings();
    // The one-shot flag is spent here even when hangUp found nothing to hang up or the user said
    // no.
    if ((settings->HangUp || hangUpOnce_) && !exitInProgress_) {
        WriteProgramLog(QStringLiteral("HangUp"));
        hangUp();
        hangUpOnce_ = false;
    }
    // A queue ended by the user stopping the last download may hang up, but it never exits.
    if (lastStoppedByUser) return;
    // The saved or command-requested exit wins over the one-shot shutdown. The one-shot path
    // always powers off and quits, whatever ShutdownOnExit and Hibernate hold.
    if (settings->ExitWhenDone || commandExitWhenDone_) {
        exitFor(Reason::kExitWhenDone);
    } else if (shutdownOnce_) {
        emit stopStartingRequested();
        exitInProgress_ = true;
        emit closeRequested({.reason = Reason::kShutdownOnce,
                             .power = Power::kPowerOff,
                             .quit = true,
                             .shutdownExit = true});
    }
}

void EndOfQueue::minutesPassed(WallMinute after, WallMinute upTo) {
    const auto settings = CurrentSettings();
    // A timed hang-up stops all downloads before asking, and unlike the timed exit it is not held
    // back by an exit in progress.
    if (settings->HangUpAtEnabled && timeCame(settings->HangUpAt, after, upTo)) {
        emit stopAllRequested();
        hangUp();
    }
    if (settings->ExitAtEnabled && !exitInProgress_ && timeCame(settings->ExitAt, after, upTo))
        exitFor(Reason::kExitAt);
}

void EndOfQueue::exitFor(Reason reason) {
    const auto settings = CurrentSettings();
    emit stopStartingRequested();
    exitInProgress_ = true;
    // With ShutdownOnExit and Hibernate the machine hibernates and the program keeps running. With
    // ShutdownOnExit alone it powers off and quits, and without ShutdownOnExit it only quits.
    // shutdownExit is false whenever Hibernate is set, even without ShutdownOnExit.
    CloseRequest request{.reason = reason, .shutdownExit = !settings->Hibernate};
    if (settings->ShutdownOnExit)
        request.power = settings->Hibernate ? Power::kHibernate : Power::kPowerOff;
    request.quit = !(settings->ShutdownOnExit && settings->Hibernate);
    emit closeRequested(request);
}

void EndOfQueue::hangUp() {
    const auto settings = CurrentSettings();
    const bool external = settings->UseExternalDialer;
    // Without the external dialer there is nothing to do when no dial-up connection is open. With
    // it, the question is asked without checking ExternalDialer::connected().
    if (!external && !dialUp_.hasConnections()) return;
    const Question question{.text = Msg(18), .item = 8};
    // The hang-up command is copied when asking, so a "yes" runs the command set at question time.
    confirmations_.ask(question, [this, external, command = settings->ExtDialerHangup](bool yes) {
        if (!yes) return;
        if (external)
            externalDialer_.hangUp(command);
        else
            dialUp_.hangUpAll();
    });
}

}  // namespace vantrel
