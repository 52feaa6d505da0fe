/*
 * Runs the dial-up attempts as a small state machine. startWithDialing or StartDialing begin a
 * run, the backend's signals move it between dialling, connected and disconnected, and the timer
 * tick counts the pause between attempts and watches the line. Each attempt ends in EndOfAttempt,
 * which either waits for the next attempt or gives up. The host is told when parked downloads may
 * start, resume or be dropped. All window text lives in view_, and every change to it emits
 * viewChanged.
 */
#include "dialup/dialer.h"

#include <algorithm>

#include "common/message_table.h"
#include "common/program_log.h"
#include "common/settings_record.h"
#include "dialup/dialer_host.h"

namespace vantrel {

namespace {

// Read from the settings on each call, so a changed profile name or attempt count takes effect
// from the next use.
QString entryName() {
    return CurrentSettings()->DialEntryName;
}

int maxAttempts() {
    return CurrentSettings()->DialTryes;
}

}  // namespace

Dialer::Dialer(DialUpBackend& backend, DialerHost& host, MonotonicClock clock, QObject* parent)
    : QObject(parent), backend_(backend), host_(host), clock_(std::move(clock)) {
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &Dialer::tick);
    connect(&backend_, &DialUpBackend::connected, this, &Dialer::onConnected);
    connect(&backend_, &DialUpBackend::disconnected, this, &Dialer::onDisconnected);
    connect(&backend_, &DialUpBackend::failed, this, &Dialer::onFailed);
    connect(&backend_, &DialUpBackend::progress, this, &Dialer::onProgress);
    view_.button = Msg(174);
    view_.caption = Msg(175) + QStringLiteral(" - ") + entryName();
}

Dialer::~Dialer() = default;

int Dialer::ConnectionCount() const {
    return backend_.ConnectionCount(entryName());
}

void Dialer::startWithDialing() {
    WriteProgramLog(QStringLiteral("StartWithDialing"));
    // The missing-service warning reaches the user once per dialer, and the attempt goes on
    // regardless.
    if (!backend_.available() && !warnedMissing_) {
        warnedMissing_ = true;
        const QString warning = backend_.serviceName() + QLatin1Char(' ') + Msg(179);
        WriteProgramLog(warning);
        host_.showMessage(warning);
    }
    // A line that is already up needs no dial; during dialling, the parked downloads wait for
    // onConnected instead.
    if (connectionUp() && state_ != kDialling) {
        host_.startParked();
        return;
    }
    // While the pause between attempts runs, the next attempt is on its way already.
    if (state_ == kWaiting && !ticking()) {
        show(true);
        StartDialing();
    }
}

void Dialer::StartDialing() {
    WriteProgramLog(QStringLiteral("StartDialing"));
    if (state_ != kWaiting) {
        WriteProgramLog(QStringLiteral("Error - ") + view_.connectState);
        return;
    }
    // A fresh run starts with the first attempt, no old error, the button reset to its dialling
    // text and the pause clock restarted.
    endReason_ = kEndDialling;
    attempt_ = 1;
    setLastError({});
    setButton(Msg(174), true);
    restartCount();
    // The tick also watches a line that was up before: without it, a line that drops later
    // would leave the dialer connected and every download parked for good.
    timer_.start();
    view_.caption = Msg(175) + QStringLiteral(" - ") + entryName();
    // With the line already up, onConnected accepts the call from kWaiting and finishes the run
    // without dialling.
    if (connectionUp()) {
        setSystem(Msg(171));
        onConnected();
        return;
    }
    setConnectState(Msg(173));
    // The state is set before dial() so that backend signals for this attempt, which onConnected
    // and onFailed accept only while dialling, are not dropped.
    state_ = kDialling;
    host_.showStatus(Msg(173));
    setSystem(attemptLine());
    dial();
}

void Dialer::dial() {
    WriteProgramLog(QStringLiteral("Connect"));
    backend_.Dial(entryName());
}

void Dialer::tick() {
    // Guards calls made by hand, as tests do, while the timer is stopped.
    if (!ticking()) return;
    switch (state_) {
        case kWaiting: {
            const int interval = CurrentSettings()->DialInterval;
            const qint64 waited = secondsWaited();
            // The countdown is redrawn once per whole second; restartCount sets shownSecond_ to -1
            // so the first tick always draws it. With DialInterval 30 and 12 seconds waited, it
            // shows 18.
            if (waited != shownSecond_) {
                shownSecond_ = waited;
                setSystem(Msg(168) + QStringLiteral(" - ") +
                          QString::number(std::max<qint64>(0, interval - waited)) +
                          QLatin1Char(' ') + Msg(169));
            }
            if (waited < interval) break;
            show(true);
            setLastError({});
            // A line that came up during the pause ends the run without a new dial.
            if (connectionUp()) {
                setSystem(Msg(171));
                onConnected();
                break;
            }
            setSystem(attemptLine());
            state_ = kDialling;
            restartCount();
            dial();
            break;
        }
        case kConnected:
            // A line lost without a disconnected signal also ends the attempt.
            if (lineGone()) EndOfAttempt();
            break;
        case kDisconnected:
        case kCancelled:
            setSystem(Msg(167));
            // The attempt ends only once the backend no longer holds the line, so a new dial never
            // overlaps the old line.
            if (!backend_.holdsLine()) EndOfAttempt();
            break;
        case kDialling:
        case kFinished:
            break;
    }
}

bool Dialer::lineGone() const {
    return !backend_.holdsLine() && ConnectionCount() == 0;
}

void Dialer::onConnected() {
    // kWaiting is accepted for the direct calls from StartDialing and tick when the line is up
    // already.
    if (state_ != kDialling && state_ != kWaiting) return;
    WriteProgramLog(Msg(171));
    state_ = kConnected;
    show(false);
    host_.showStatus(Msg(171));
    // A line that comes back after a drop resumes what ran on it; downloads that were parked
    // meanwhile start as well.
    const bool resume = dialled_ || redialAfterDrop_;
    redialAfterDrop_ = false;
    dialled_ = true;
    if (resume) host_.resumeRunning();
    host_.startParked();
}

void Dialer::onDisconnected(const DialFailure& why) {
    if (state_ != kConnected) return;
    WriteProgramLog(QStringLiteral("Disconnected: ") + why.code + QStringLiteral(" ") + why.text);
    state_ = kDisconnected;
    endReason_ = kEndDisconnected;
    dialled_ = false;
    redialAfterDrop_ = true;
    setLastError(Msg(172) + QLatin1Char(' ') + why.code + QStringLiteral(": ") + why.text);
    // With nothing waiting, attempt_ is pushed past the maximum so that the next EndOfAttempt
    // gives up instead of redialling.
    if (host_.downloadsWaiting())
        show(true);
    else
        attempt_ = maxAttempts() + 1;
}

void Dialer::onFailed(const DialFailure& why) {
    if (state_ != kDialling) return;
    state_ = kDisconnected;
    // A missing service gets the same text as the startup warning; an empty code leaves the code
    // out of the error line.
    const QString text = why.kind == DialFailureKind::ServiceMissing
                             ? backend_.serviceName() + QLatin1Char(' ') + Msg(179)
                             : why.text;
    setLastError(why.code.isEmpty()
                     ? Msg(172) + QStringLiteral(": ") + text
                     : Msg(172) + QLatin1Char(' ') + why.code + QStringLiteral(": ") + text);
    WriteProgramLog(view_.lastError);
    endReason_ = kEndError;
    dialled_ = false;
    // The hang-up lets the tick's kDisconnected branch see the line released and end the attempt.
    backend_.HangUp();
    // Failure kinds that allowsRedial refuses use up all attempts, so that EndOfAttempt gives up.
    if (!allowsRedial(why.kind)) attempt_ = maxAttempts() + 1;
}

void Dialer::onProgress(const QString& text) {
    if (state_ == kDialling) setConnectState(text);
}

// With DialTryes 3, ending attempt 3 makes attempt_ 4 and gives up; ending attempt 2 makes it 3
// and restarts the pause in kWaiting.
void Dialer::EndOfAttempt() {
    ++attempt_;
    if (!host_.downloadsWaiting()) attempt_ = maxAttempts() + 1;
    if (attempt_ <= maxAttempts()) {
        restartCount();
        state_ = kWaiting;
        return;
    }
    giveUp();
}

// Clears both resume flags, so a later connection starts the parked downloads without resuming any
// running ones.
void Dialer::giveUp() {
    dialled_ = false;
    redialAfterDrop_ = false;
    timer_.stop();
    setSystem(endReason_ == kEndCancelled ? Msg(176) : Msg(177));
    WriteProgramLog(view_.system);
    state_ = kFinished;
    setButton(Msg(178), true);
    host_.dropParked();
    // The finished window stays open only when the user is looking at it; the state then stays
    // kFinished until Cancel closes it.
    if (!(windowActive_ && view_.shown)) close();
}

void Dialer::Cancel() {
    // Once dialling is over, or nothing runs, the button acts as Close.
    if (state_ == kFinished || !ticking()) {
        close();
        return;
    }
    WriteProgramLog(Msg(176));
    // The run ends through tick: once the line is released, EndOfAttempt finds the attempts used
    // up and giveUp shows the cancel text. The button stays disabled until then.
    state_ = kCancelled;
    attempt_ = maxAttempts() + 1;
    backend_.HangUp();
    endReason_ = kEndCancelled;
    setConnectState(Msg(176));
    host_.showStatus(Msg(176));
    setButton(Msg(174), false);
    host_.dropParked();
}

// Returns to kWaiting with the timer off, the idle state that startWithDialing needs to dial
// again.
void Dialer::close() {
    timer_.stop();
    setSystem({});
    state_ = kWaiting;
    show(false);
}

void Dialer::restartCount() {
    stateStartMs_ = clock_();
    shownSecond_ = -1;
}

qint64 Dialer::secondsWaited() const {
    // The result is truncated: 2999 ms count as 2 seconds.
    return (clock_() - stateStartMs_) / 1000;
}

QString Dialer::attemptLine() const {
    return MessageFill(170).s(QString::number(attempt_)).text() + QLatin1Char(' ') + Msg(173);
}

void Dialer::show(bool shown) {
    if (view_.shown == shown) return;
    view_.shown = shown;
    emit viewChanged();
}

// Each view setter emits viewChanged only when the value actually changes.
void Dialer::setSystem(const QString& text) {
    if (view_.system == text) return;
    view_.system = text;
    emit viewChanged();
}

void Dialer::setConnectState(const QString& text) {
    if (view_.connectState == text) return;
    view_.connectState = text;
    emit viewChanged();
}

void Dialer::setLastError(const QString& text) {
    if (view_.lastError == text) return;
    view_.lastError = text;
    emit viewChanged();
}

void Dialer::setButton(const QString& text, bool enabled) {
    if (view_.button == text && view_.buttonEnabled == enabled) return;
    view_.button = text;
    view_.buttonEnabled = enabled;
    emit viewChanged();
}

}  // namespace vantrel
