#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

#include "platform/dial_up_backend.h"

namespace vantrel {

class DialerHost;

// What the dialer window shows; the window holds no state of its own.
struct DialerView {
    QString caption;
    QString connectState;  // the connection's state
    QString lastError;
    QString system;  // the line of progress text: attempt, countdown, result
    QString button;  // "Cancel", or "Close" once dialling is over
    bool buttonEnabled = true;
    bool shown = false;

    bool operator==(const DialerView&) const = default;
};

// Dials the configured dial-up profile (DialEntryName) before parked downloads start: up to
// DialTryes attempts with DialInterval seconds between them, a redial when the line drops
// while downloads run, and the start of the parked downloads (or the resumption of the
// running ones) once the line is up.
//
// A 250 ms tick drives the waiting and the checks of the line; the time comes from an
// injected monotonic clock, so tests move it by hand and call tick() themselves.
class Dialer : public QObject {
    Q_OBJECT

public:
    enum State {
        kWaiting = 0,  // before the next attempt (or idle)
        kDialling = 1,
        kConnected = 2,
        kDisconnected = 3,  // the line went down or the attempt failed
        kFinished = 4,      // no more attempts
        kCancelled = 5,
    };
    enum EndReason { kEndDialling = 1, kEndDisconnected = 3, kEndCancelled = 5, kEndError = 6 };
    using MonotonicClock = std::function<qint64()>;

    static constexpr int kTickMs = 250;

    Dialer(DialUpBackend& backend, DialerHost& host, MonotonicClock clock,
           QObject* parent = nullptr);
    ~Dialer() override;

    // Connections that are up and count for downloads waiting for the line.
    int ConnectionCount() const;
    bool connectionUp() const { return ConnectionCount() > 0; }

    // Downloads were parked because the line is down: start them when a line is up,
    // otherwise dial unless dialling is under way already.
    void startWithDialing();
    void StartDialing();
    // The window's button: Cancel while dialling, Close once it is over.
    void Cancel();
    // A download started while a line was up: a later drop of that line resumes it.
    void setDialled() { dialled_ = true; }
    bool dialled() const { return dialled_; }

    // Every 250 ms while dialling or waiting; public for tests.
    void tick();
    bool ticking() const { return timer_.isActive(); }

    State state() const { return state_; }
    int attempt() const { return attempt_; }
    const DialerView& view() const { return view_; }
    // Whether the window is the one the user works in: a dialler that gives up closes its
    // window unless the user looks at it.
    void setWindowActive(bool active) { windowActive_ = active; }

signals:
    void viewChanged();

private:
    void onConnected();
    void onDisconnected(const DialFailure& why);
    void onFailed(const DialFailure& why);
    void onProgress(const QString& text);
    void EndOfAttempt();
    void dial();
    void restartCount();
    qint64 secondsWaited() const;
    bool lineGone() const;
    void giveUp();
    void close();
    void show(bool shown);
    void setSystem(const QString& text);
    void setConnectState(const QString& text);
    void setLastError(const QString& text);
    void setButton(const QString& text, bool enabled);
    QString attemptLine() const;

    DialUpBackend& backend_;
    DialerHost& host_;
    MonotonicClock clock_;
    QTimer timer_;

    State state_ = kWaiting;
    EndReason endReason_ = kEndDialling;
    int attempt_ = 1;
    qint64 stateStartMs_ = 0;
    qint64 shownSecond_ = -1;
    bool dialled_ = false;
    // The line that went down had been up: the next connection resumes what ran on it.
    bool redialAfterDrop_ = false;
    bool windowActive_ = false;
    bool warnedMissing_ = false;
    DialerView view_;
};

}  // namespace vantrel
