#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <functional>

namespace vantrel {

// Why a dial failed or a line went down, in the classes that decide what the dialer does
// next: the first group is worth another attempt, the second is not.
enum class DialFailureKind {
    ConnectTimeout,
    LoginFailed,
    ModemBusy,
    NoCarrier,
    LinkFailed,  // PPP or the device failed
    Dropped,     // the line went down after it was up
    UnknownProfile,
    SecretsRefused,
    PermissionDenied,
    DeviceRemoved,
    ServiceMissing,  // no dial-up service on this machine
    Other,
};

// Whether another attempt may succeed after a failure of this kind.
bool allowsRedial(DialFailureKind kind);

struct DialFailure {
    DialFailureKind kind = DialFailureKind::Other;
    QString code;  // the service's own code: a reason number or an error name
    QString text;  // the service's description of it
};

// A connection profile of the dial-up service, for the options dialog.
struct DialProfile {
    QString id;    // the name the user gave it: what DialEntryName holds
    QString uuid;  // DialEntryName may hold this instead
    QString type;  // "gsm", "pppoe", "802-3-ethernet"...
    bool dialUp = false;
};

// The system's dial-up service: it brings a connection profile up and down and tells which
// connections are up. One line at a time is dialled; its progress, success and end come as
// signals, never from inside the call that caused them.
class DialUpBackend : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The service's name for messages ("NetworkManager").
    virtual QString serviceName() const = 0;
    // Whether the service runs on this machine.
    virtual bool available() const = 0;

    // Connections that are up and count as dial-up lines: the profile `entry` (its name or
    // its uuid), or any profile of a dial-up kind.
    virtual int ConnectionCount(const QString& entry) const = 0;

    // Brings `entry` up. An activation of the profile already under way is followed rather
    // than started again, and a profile already up is taken as dialled.
    virtual void Dial(const QString& entry) = 0;
    // Takes down the line of the last Dial, without a disconnected() signal.
    virtual void HangUp() = 0;
    // Whether the line of the last Dial is still there: being dialled, up, or going down.
    virtual bool holdsLine() const = 0;

    // Takes down every connection that ConnectionCount(entry) counts (the hang-up at the end
    // of the queue), the line of the last Dial among them.
    virtual void hangUpAll(const QString& entry) = 0;

    // Every profile the service knows.
    virtual void listProfiles(std::function<void(const QList<DialProfile>&)> done) = 0;

signals:
    // A step of the dial, as a line of text ("Opening Port").
    void progress(const QString& text);
    void connected();
    // The line went down by itself after it was up.
    void disconnected(const vantrel::DialFailure& why);
    // The dial did not bring the line up.
    void failed(const vantrel::DialFailure& why);
};

}  // namespace vantrel

Q_DECLARE_METATYPE(vantrel::DialFailure)
