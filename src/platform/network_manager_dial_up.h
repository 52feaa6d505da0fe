#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <memory>

#include "platform/dial_up_backend.h"

class QDBusMessage;
class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace vantrel {

// Dial-up through NetworkManager on the system bus. A dial-up entry is a connection
// profile, named by its id (or its uuid): dialling activates it, hanging up deactivates the
// active connection that came of it. The profile itself is never changed.
//
// The active connections are mirrored from NetworkManager's signals, so the question "is a
// line up" is answered at once and without a bus call. Every call to NetworkManager is
// asynchronous: the program never waits for it.
class NetworkManagerDialUp : public DialUpBackend {
    Q_OBJECT

public:
    explicit NetworkManagerDialUp(QDBusConnection bus, QObject* parent = nullptr);
    ~NetworkManagerDialUp() override;

    QString serviceName() const override;
    bool available() const override { return available_; }
    int ConnectionCount(const QString& entry) const override;
    void Dial(const QString& entry) override;
    void HangUp() override;
    bool holdsLine() const override;
    void hangUpAll(const QString& entry) override;
    void listProfiles(std::function<void(const QList<DialProfile>&)> done) override;

    // The mirror of the active connections is complete.
    bool ready() const { return ready_; }
    // The profile `entry` is being brought up, by this program or by anyone else.
    bool activating(const QString& entry) const;

signals:
    void readyChanged();

private slots:
    void onPropertiesChanged(const QDBusMessage& message);
    void onActiveStateChanged(const QDBusMessage& message);
    void onDeviceStateChanged(const QDBusMessage& message);

private:
    struct ActiveConnection {
        QString id;
        QString uuid;
        QString type;
        uint state = 0;
        QStringList devices;
        bool known = false;  // its properties have arrived
    };
    struct Device {
        QString name;
        uint type = 0;
        bool known = false;
        // Steps that came before the device's name and type: told once they are read.
        QList<uint> earlySteps;
    };
    struct ProfileRef {
        DialProfile profile;
        QString path;
    };
    using ProfilesDone = std::function<void(const QList<ProfileRef>&)>;

    void serviceAppeared();
    void serviceVanished();
    void resync();
    void takeActiveList(const QStringList& paths);
    void fetchActive(const QString& path);
    void tellDeviceStep(const Device& device, uint state);
    void fetchDevice(const QString& path);
    void activeState(const QString& path, uint state, uint reason);
    void lineEnded(uint reason);
    void startDial(const QString& entry, quint64 generation);
    void activate(const QString& profilePath, quint64 generation);
    void deactivate(const QString& path, bool trackUntilGone);
    void forgetActive(const QString& path);
    void fetchProfiles(ProfilesDone done);
    bool counts(const ActiveConnection& line, const QString& entry) const;
    // Emits `fire` from the event loop, unless a later Dial or a HangUp came first.
    void later(quint64 generation, std::function<void()> fire);
    void setReady(bool ready);

    QDBusConnection bus_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    bool available_ = false;
    bool ready_ = false;
    int pendingFetches_ = 0;
    bool listArrived_ = false;  // the list of active connections, since the last resync
    quint64 syncGeneration_ = 0;
    QHash<QString, ActiveConnection> active_;
    QHash<QString, Device> devices_;

    // The line of the last Dial.
    quint64 dialGeneration_ = 0;
    bool wanted_ = false;         // between Dial and HangUp or the line's end
    QString deferredEntry_;       // a Dial that waits for the mirror
    int pendingActivations_ = 0;  // profile look-ups and ActivateConnection calls under way
    QString held_;                // its active connection
    bool up_ = false;             // connected() was emitted for it
    uint deviceReason_ = 0;       // the last reason its device gave
    QSet<QString> goingDown_;     // deactivated by HangUp, not gone yet
    // The last connection that ended while it was not the held one, and why: an activation
    // that fails at once may end before the answer to ActivateConnection names it.
    QString endedPath_;
    uint endedReason_ = 0;
};

}  // namespace vantrel
