/*
 * Mirrors NetworkManager's active connections and their devices from the system bus, and dials by
 * activating a named connection profile. The constructor watches the service name and subscribes
 * to the PropertiesChanged and StateChanged signals. serviceAppeared calls resync, which reads the
 * ActiveConnections list; fetchActive and fetchDevice then fill active_ and devices_, and ready_
 * stays false until every fetch has answered. Dial either waits for that, follows an activation
 * already under way, or looks the profile up and calls ActivateConnection; the returned path
 * becomes held_, and activeState turns its changes into connected, failed or disconnected.
 * syncGeneration_ and dialGeneration_ let replies that arrive after a resync, a newer Dial or a
 * HangUp drop themselves.
 */
#include "platform/network_manager_dial_up.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QTimer>

#include "platform/network_manager_reasons.h"
#include "platform/network_manager_types.h"

namespace vantrel {

namespace NB = NetworkManagerBus;
namespace R = NetworkManagerReasons;

namespace {

// The bus names and paths in NetworkManagerBus are plain C strings; each call site turns them into
// QString through here.
QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

QDBusMessage methodCall(const char* path, const char* interface, const char* method) {
    return QDBusMessage::createMethodCall(text(NB::kService), text(path), text(interface),
                                          text(method));
}

// A call on the Properties interface of any object of the service; callers append the interface
// name, and for Get the property name too.
QDBusMessage propertiesCall(const QString& path, const char* method) {
    return QDBusMessage::createMethodCall(text(NB::kService), path, text(NB::kProperties),
                                          text(method));
}

// PropertiesChanged carries (interface, changed map, invalidated list). The map can still be an
// undemarshalled QDBusArgument and is cast then; a missing argument gives an invalid QVariant and
// so an empty map.
QVariantMap changedProperties(const QDBusMessage& message) {
    const QVariant changed = message.arguments().value(1);
    if (changed.userType() == qMetaTypeId<QDBusArgument>())
        return qdbus_cast<QVariantMap>(changed.value<QDBusArgument>());
    return changed.toMap();
}

// Properties.Get returns its value wrapped in a QDBusVariant; one layer is peeled, and anything
// else passes unchanged.
QVariant unwrap(const QVariant& value) {
    return value.userType() == qMetaTypeId<QDBusVariant>() ? value.value<QDBusVariant>().variant()
                                                           : value;
}

// Object-path lists become plain strings, the keys of active_ and devices_.
QStringList pathTexts(const QVariant& value) {
    QStringList paths;
    for (const QDBusObjectPath& path : NB::objectPaths(unwrap(value)))
        paths << path.path();
    return paths;
}

}  // namespace

NetworkManagerDialUp::NetworkManagerDialUp(QDBusConnection bus, QObject* parent)
    : DialUpBackend(parent), bus_(std::move(bus)) {
    // The bus types are registered before any reply is demarshalled; DialFailure is registered so
    // it can travel through queued signal connections.
    NB::registerTypes();
    qRegisterMetaType<DialFailure>();
    const QString service = text(NB::kService);
    watcher_ = std::make_unique<QDBusServiceWatcher>(
        service, bus_,
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration);
    connect(watcher_.get(), &QDBusServiceWatcher::serviceRegistered, this,
            &NetworkManagerDialUp::serviceAppeared);
    connect(watcher_.get(), &QDBusServiceWatcher::serviceUnregistered, this,
            &NetworkManagerDialUp::serviceVanished);
    // Signals of any object, but only from the owner of NetworkManager's name.
    bus_.connect(service, QString(), text(NB::kProperties), QStringLiteral("PropertiesChanged"),
                 this, SLOT(onPropertiesChanged(QDBusMessage)));
    // StateChanged of every active connection path and, below, of every device path; the slots
    // sort them by message path.
    bus_.connect(service, QString(), text(NB::kActive), QStringLiteral("StateChanged"), this,
                 SLOT(onActiveStateChanged(QDBusMessage)));
    bus_.connect(service, QString(), text(NB::kDevice), QStringLiteral("StateChanged"), this,
                 SLOT(onDeviceStateChanged(QDBusMessage)));

    // A name that is already owned is never reported as registered, so the first sync is started
    // here. Without the service the empty mirror counts as complete.
    if (bus_.isConnected() && bus_.interface()->isServiceRegistered(service))
        serviceAppeared();
    else
        setReady(true);
}

// Defined here, where QDBusServiceWatcher is a complete type, as unique_ptr needs to destroy it.
NetworkManagerDialUp::~NetworkManagerDialUp() = default;

QString NetworkManagerDialUp::serviceName() const {
    return QStringLiteral("NetworkManager");
}

// ---- the mirror of the active connections ---------------------------------------------------

void NetworkManagerDialUp::serviceAppeared() {
    available_ = true;
    resync();
}

void NetworkManagerDialUp::serviceVanished() {
    available_ = false;
    // Raising the generation drops every Get and GetAll reply still on its way; pendingFetches_ is
    // reset because those replies will never decrement it.
    ++syncGeneration_;
    pendingFetches_ = 0;
    active_.clear();
    devices_.clear();
    goingDown_.clear();
    // NetworkManager took the line with it.
    if (!held_.isEmpty()) lineEnded(0);
    setReady(true);
}

// Reads the manager's ActiveConnections list and rebuilds the mirror from it.
void NetworkManagerDialUp::resync() {
    const quint64 generation = ++syncGeneration_;
    // Not ready before clearing, so a Dial made now waits instead of judging an empty mirror.
    setReady(false);
    pendingFetches_ = 0;
    listArrived_ = false;
    active_.clear();
    QDBusMessage call = propertiesCall(text(NB::kManagerPath), "Get");
    call << text(NB::kManager) << QStringLiteral("ActiveConnections");
    auto* watch = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watch, &QDBusPendingCallWatcher::finished, this, [this, generation, watch] {
        watch->deleteLater();
        // The answer to a list read that a newer resync or a vanish has replaced.
        if (generation != syncGeneration_) return;
        const QDBusPendingReply<QDBusVariant> reply = *watch;
        listArrived_ = true;
        // On error the mirror stays empty and still becomes ready.
        if (!reply.isError()) takeActiveList(pathTexts(reply.value().variant()));
        // If the list started fetches, the last fetch to answer sets ready instead.
        if (pendingFetches_ == 0) setReady(true);
    });
}

// Brings the mirror in line with a full list. Example: known {A, B}, list {B, C}: A is forgotten,
// which ends the line if it is held, and C is fetched.
void NetworkManagerDialUp::takeActiveList(const QStringList& paths) {
    // A copy of the keys, as forgetActive removes entries while this loops.
    const QStringList known = active_.keys();
    for (const QString& path : known)
        if (!paths.contains(path)) forgetActive(path);
    for (const QString& path : paths)
        if (!active_.contains(path)) fetchActive(path);
}

void NetworkManagerDialUp::fetchActive(const QString& path) {
    // The placeholder (known false) keeps a second signal from fetching the same path again and
    // lets activeState record a state before the properties arrive.
    active_.insert(path, {});
    ++pendingFetches_;
    // A dial waits until the mirror knows which profile the new line belongs to.
    setReady(false);
    const quint64 generation = syncGeneration_;
    QDBusMessage call = propertiesCall(path, "GetAll");
    call << text(NB::kActive);
    auto* watch = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watch, &QDBusPendingCallWatcher::finished, this, [this, generation, path, watch] {
        watch->deleteLater();
        if (generation != syncGeneration_) return;
        // Counted before the error check, so every answered fetch counts, failed or not.
        --pendingFetches_;
        const QDBusPendingReply<QVariantMap> reply = *watch;
        auto line = active_.find(path);
        // The entry is missing when forgetActive removed it while the read was under way.
        if (reply.isError() || line == active_.end()) {
            // Gone before its properties could be read.
            forgetActive(path);
        } else {
            const QVariantMap properties = reply.value();
            line->id = properties.value(QStringLiteral("Id")).toString();
            line->uuid = properties.value(QStringLiteral("Uuid")).toString();
            line->type = properties.value(QStringLiteral("Type")).toString();
            line->devices = pathTexts(properties.value(QStringLiteral("Devices")));
            line->known = true;
            for (const QString& device : std::as_const(line->devices))
                if (!devices_.contains(device)) fetchDevice(device);
            // The state goes through activeState with reason 0: a held line already Activated
            // emits connected, and one already Deactivated is forgotten.
            activeState(path, properties.value(QStringLiteral("State")).toUInt(), 0);
        }
        // Fetches started by signals before the list arrived must not make a half-read mirror
        // ready.
        if (pendingFetches_ == 0 && listArrived_) setReady(true);
    });
}

// Carries no sync generation: after serviceVanished clears devices_, the reply finds no entry and
// stops.
void NetworkManagerDialUp::fetchDevice(const QString& path) {
    devices_.insert(path, {});
    QDBusMessage call = propertiesCall(path, "GetAll");
    call << text(NB::kDevice);
    auto* watch = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watch, &QDBusPendingCallWatcher::finished, this, [this, path, watch] {
        watch->deleteLater();
        const QDBusPendingReply<QVariantMap> reply = *watch;
        auto device = devices_.find(path);
        if (device == devices_.end()) return;
        if (!reply.isError()) {
            device->name = reply.value().value(QStringLiteral("Interface")).toString();
            device->type = reply.value().value(QStringLiteral("DeviceType")).toUInt();
        }
        // Unreadable, the device is told without its name rather than never.
        device->known = true;
        // Emptied before telling, and told in the order the steps came.
        const QList<uint> early = std::exchange(device->earlySteps, {});
        const Device read = *device;  // what hears the progress may change the table
        for (const uint state : early)
            tellDeviceStep(read, state);
    });
}

// Removes a line from the mirror; the held line leaving counts as its end, with active reason 0,
// so any device reason heard decides the failure.
void NetworkManagerDialUp::forgetActive(const QString& path) {
    active_.remove(path);
    goingDown_.remove(path);
    if (path == held_) lineEnded(0);
}

void NetworkManagerDialUp::onPropertiesChanged(const QDBusMessage& message) {
    const QString interface = message.arguments().value(0).toString();
    const QVariantMap changed = changedProperties(message);
    // The manager's own object: only its list of active connections matters here.
    if (interface == QLatin1String(NB::kManager) &&
        message.path() == QLatin1String(NB::kManagerPath)) {
        if (changed.contains(QStringLiteral("ActiveConnections")))
            takeActiveList(pathTexts(changed.value(QStringLiteral("ActiveConnections"))));
        return;
    }
    if (interface != QLatin1String(NB::kActive)) return;
    // Changes of connections that are not mirrored are ignored; StateChanged or the list brings
    // them in.
    auto line = active_.find(message.path());
    if (line == active_.end()) return;
    if (changed.contains(QStringLiteral("Devices")))
        line->devices = pathTexts(changed.value(QStringLiteral("Devices")));
    // The state comes with its reason in StateChanged, which NetworkManager sends first; this
    // one counts when that signal is missing.
    if (changed.contains(QStringLiteral("State")))
        activeState(message.path(), unwrap(changed.value(QStringLiteral("State"))).toUInt(), 0);
}

// StateChanged of an active connection carries (state, reason).
void NetworkManagerDialUp::onActiveStateChanged(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    activeState(message.path(), arguments.value(0).toUInt(), arguments.value(1).toUInt());
}

// The one place where a connection's state is applied, whichever signal or read it came from.
void NetworkManagerDialUp::activeState(const QString& path, uint state, uint reason) {
    // Remembered for activate: if the connection fails within milliseconds, its Deactivated can
    // arrive before ActivateConnection answers with its path; the answer then finds the path here
    // and ends the line with this reason.
    if (state == R::kDeactivated && path != held_) {
        endedPath_ = path;
        endedReason_ = reason;
    }
    auto line = active_.find(path);
    if (line == active_.end()) {
        // A connection that ends before its properties were read.
        if (state == R::kDeactivated) return;
        // A live connection not yet mirrored is mirrored now; the placeholder makes the find below
        // succeed.
        fetchActive(path);
        line = active_.find(path);
    }
    line->state = state;
    if (path == held_) {
        // !up_ keeps connected to one emission when StateChanged and PropertiesChanged both report
        // Activated.
        if (state == R::kActivated && !up_) {
            up_ = true;
            emit connected();
        } else if (state == R::kDeactivated) {
            // lineEnded clears held_, so the forgetActive below does not end the line a second
            // time.
            lineEnded(reason);
        }
    }
    if (state == R::kDeactivated) forgetActive(path);
}

// Device steps matter only for the line of a Dial in progress. StateChanged of a device carries
// (new state, old state, reason).
void NetworkManagerDialUp::onDeviceStateChanged(const QDBusMessage& message) {
    if (!wanted_) return;
    // Before the answer to ActivateConnection names the line, a device that fails at once may
    // already say why: a device failing in those few milliseconds is taken as the line's.
    const QStringList devices = active_.value(held_).devices;
    // Once the held line's devices are known, other devices are ignored; before that, any device
    // counts.
    if (!held_.isEmpty() && !devices.isEmpty() && !devices.contains(message.path())) return;
    const QList<QVariant> arguments = message.arguments();
    const uint state = arguments.value(0).toUInt();
    const uint reason = arguments.value(2).toUInt();
    // Only reasons above 1 are kept, so a later 0 or 1 does not erase a reason already heard.
    if (reason > 1) deviceReason_ = reason;
    // A step can come before the device's name and type are read: it waits for them.
    if (!devices_.contains(message.path())) fetchDevice(message.path());
    // Present now, inserted here or by fetchDevice just above.
    Device& device = devices_[message.path()];
    if (device.known)
        tellDeviceStep(device, state);
    else
        device.earlySteps.append(state);
}

void NetworkManagerDialUp::tellDeviceStep(const Device& device, uint state) {
    // Steps are told only while dialling, before connected, and with a held line; states that
    // deviceStateText has no text for stay silent.
    if (!wanted_ || up_ || held_.isEmpty()) return;
    const QString line = R::deviceStateText(state, device.name, device.type);
    if (!line.isEmpty()) emit progress(line);
}

void NetworkManagerDialUp::setReady(bool ready) {
    if (ready_ == ready) return;
    ready_ = ready;
    emit readyChanged();
    // The deferred dial starts with the current dial generation, which is its own: a newer Dial
    // replaces deferredEntry_ and HangUp clears it.
    if (ready_ && !deferredEntry_.isEmpty())
        startDial(std::exchange(deferredEntry_, {}), dialGeneration_);
}

// A line counts if it is the named profile, whatever its type, or of a dial-up type. Example:
// entry "Home" counts a Wi-Fi line with id "Home" and also a gsm line "Work"; an empty entry
// counts by type alone.
bool NetworkManagerDialUp::counts(const ActiveConnection& line, const QString& entry) const {
    if (!entry.isEmpty() && (line.id == entry || line.uuid == entry)) return true;
    return R::isDialUpType(line.type);
}

// Unlike counts, only the profile itself, matched by id or uuid.
bool NetworkManagerDialUp::activating(const QString& entry) const {
    for (const ActiveConnection& line : active_)
        if (line.known && line.state == R::kActivating && (line.id == entry || line.uuid == entry))
            return true;
    return false;
}

// Read from the mirror, without a bus call; lines whose properties are still being read are not
// counted.
int NetworkManagerDialUp::ConnectionCount(const QString& entry) const {
    int count = 0;
    for (const ActiveConnection& line : active_)
        if (line.known && line.state == R::kActivated && counts(line, entry)) ++count;
    return count;
}

// ---- dialling -------------------------------------------------------------------------------

void NetworkManagerDialUp::Dial(const QString& entry) {
    // A line still held is let go without a word, as a new dial replaces it.
    HangUp();
    // A new generation voids earlier later() callbacks, profile look-ups and activation replies.
    const quint64 generation = ++dialGeneration_;
    wanted_ = true;
    up_ = false;
    deviceReason_ = 0;
    if (!available_) {
        // The failure is emitted from the event loop, after Dial has returned, and dropped if
        // another Dial or a HangUp comes first.
        later(generation, [this] {
            wanted_ = false;
            emit failed({DialFailureKind::ServiceMissing, {}, {}});
        });
        return;
    }
    if (!ready_) {
        // setReady starts it once the mirror is complete.
        deferredEntry_ = entry;
        return;
    }
    startDial(entry, generation);
}

void NetworkManagerDialUp::startDial(const QString& entry, quint64 generation) {
    // An activation of the profile already under way is followed, not started again: a
    // second activation would restart the line NetworkManager is bringing up.
    for (auto line = active_.cbegin(); line != active_.cend(); ++line) {
        const bool ours = line->known && (line->id == entry || line->uuid == entry);
        if (!ours || (line->state != R::kActivating && line->state != R::kActivated)) continue;
        held_ = line.key();
        // Already up: connected is emitted from the event loop, once. Still activating:
        // activeState emits it when the line turns Activated.
        if (line->state == R::kActivated)
            later(generation, [this] {
                if (up_) return;
                up_ = true;
                emit connected();
            });
        return;
    }
    // Counted so holdsLine says true while the profiles are being read.
    ++pendingActivations_;
    fetchProfiles([this, entry, generation](const QList<ProfileRef>& profiles) {
        --pendingActivations_;
        // Dropped after a HangUp or a newer Dial.
        if (generation != dialGeneration_ || !wanted_) return;
        // The first profile whose id or uuid matches is activated.
        for (const ProfileRef& ref : profiles) {
            if (ref.profile.id == entry || ref.profile.uuid == entry) {
                activate(ref.path, generation);
                return;
            }
        }
        wanted_ = false;
        emit failed(
            {DialFailureKind::UnknownProfile, QStringLiteral("UnknownConnection"),
             QStringLiteral("NetworkManager has no connection profile named \"%1\"").arg(entry)});
    });
}

void NetworkManagerDialUp::activate(const QString& profilePath, quint64 generation) {
    ++pendingActivations_;
    QDBusMessage call = methodCall(NB::kManagerPath, NB::kManager, "ActivateConnection");
    // The root path is passed as the device and the specific object, leaving their choice to
    // NetworkManager.
    const QDBusObjectPath none(QStringLiteral("/"));
    call << QVariant::fromValue(QDBusObjectPath(profilePath)) << QVariant::fromValue(none)
         << QVariant::fromValue(none);
    auto* watch = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watch, &QDBusPendingCallWatcher::finished, this, [this, generation, watch] {
        watch->deleteLater();
        --pendingActivations_;
        const QDBusPendingReply<QDBusObjectPath> reply = *watch;
        // The reply still belongs to the line being dialled.
        const bool current = generation == dialGeneration_ && wanted_;
        if (reply.isError()) {
            if (!current) return;
            wanted_ = false;
            emit failed(R::dbusError(reply.error().name(), reply.error().message()));
            return;
        }
        const QString path = reply.value().path();
        if (!current) {
            // Hung up while NetworkManager was starting it.
            deactivate(path, true);
            return;
        }
        // Held before the ended-path check, so lineEnded clears it again.
        held_ = path;
        if (path == endedPath_) {
            lineEnded(endedReason_);
            return;
        }
        // A mirrored line with properties has its state reapplied now that it is held, as it may
        // be Activated already; a new one is fetched and its reply applies the state; a
        // placeholder's pending fetch does it.
        const auto line = active_.constFind(path);
        if (line == active_.cend())
            fetchActive(path);
        else if (line->known)
            activeState(path, line->state, 0);
    });
}

void NetworkManagerDialUp::HangUp() {
    // wanted_ goes first, so the deactivation's own signals end the line without emitting
    // anything.
    wanted_ = false;
    up_ = false;
    deferredEntry_.clear();
    if (!held_.isEmpty()) deactivate(std::exchange(held_, {}), true);
}

bool NetworkManagerDialUp::holdsLine() const {
    // True from Dial until every line this object deactivated has left the mirror.
    return pendingActivations_ > 0 || !deferredEntry_.isEmpty() || !held_.isEmpty() ||
           !goingDown_.isEmpty();
}

void NetworkManagerDialUp::deactivate(const QString& path, bool trackUntilGone) {
    // Only mirrored paths are tracked; forgetActive removes them when they go.
    if (trackUntilGone && active_.contains(path)) goingDown_.insert(path);
    QDBusMessage call = methodCall(NB::kManagerPath, NB::kManager, "DeactivateConnection");
    call << QVariant::fromValue(QDBusObjectPath(path));
    auto* watch = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watch, &QDBusPendingCallWatcher::finished, this, [this, path, watch] {
        watch->deleteLater();
        // Refused, or gone already: nothing more will come of it.
        if (watch->isError() || !active_.contains(path)) goingDown_.remove(path);
    });
}

void NetworkManagerDialUp::hangUpAll(const QString& entry) {
    // A copy of the keys, as HangUp and the signals it leads to can change active_.
    const QStringList paths = active_.keys();
    for (const QString& path : paths) {
        const ActiveConnection line = active_.value(path);
        // The same lines that ConnectionCount counts.
        if (!line.known || line.state != R::kActivated || !counts(line, entry)) continue;
        // The held line goes through HangUp so the dial state is cleared too; other lines are not
        // tracked in goingDown_.
        if (path == held_)
            HangUp();
        else
            deactivate(path, false);
    }
}

void NetworkManagerDialUp::later(quint64 generation, std::function<void()> fire) {
    // A zero-length single shot with this as context: it runs from the event loop and not at all
    // once the object is gone.
    QTimer::singleShot(0, this, [this, generation, fire = std::move(fire)] {
        if (generation == dialGeneration_ && wanted_) fire();
    });
}

void NetworkManagerDialUp::lineEnded(uint reason) {
    // Computed before deviceReason_ is reset, as a device reason outranks the line's.
    const DialFailure why = R::endOfActivation(reason, deviceReason_);
    held_.clear();
    const bool wasUp = std::exchange(up_, false);
    deviceReason_ = 0;
    // After HangUp wanted_ is already false and the end passes silently.
    if (!std::exchange(wanted_, false)) return;
    if (wasUp)
        emit disconnected(why);
    else
        emit failed(why);
}

// ---- profiles -------------------------------------------------------------------------------

void NetworkManagerDialUp::fetchProfiles(ProfilesDone done) {
    // Reads every profile: ListConnections, then GetSettings for each path in parallel; an error
    // or an empty list answers done with an empty list at once.
    auto* watch = new QDBusPendingCallWatcher(
        bus_.asyncCall(methodCall(NB::kSettingsPath, NB::kSettings, "ListConnections")), this);
    connect(watch, &QDBusPendingCallWatcher::finished, this, [this, watch, done] {
        watch->deleteLater();
        const QDBusPendingReply<QList<QDBusObjectPath>> reply = *watch;
        const QList<QDBusObjectPath> paths =
            reply.isError() ? QList<QDBusObjectPath>() : reply.value();
        if (paths.isEmpty()) {
            done({});
            return;
        }
        // Shared by the per-profile callbacks: found keeps ListConnections' order through the
        // index i, left counts the replies still owed.
        struct Collect {
            QList<std::optional<ProfileRef>> found;
            qsizetype left = 0;
        };
        auto collect = std::make_shared<Collect>();
        collect->found.resize(paths.size());
        collect->left = paths.size();
        for (qsizetype i = 0; i < paths.size(); ++i) {
            QDBusMessage call = QDBusMessage::createMethodCall(text(NB::kService), paths[i].path(),
                                                               text(NB::kConnection),
                                                               QStringLiteral("GetSettings"));
            auto* one = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
            connect(one, &QDBusPendingCallWatcher::finished, this,
                    [one, i, collect, done, path = paths[i].path()] {
                        one->deleteLater();
                        const QDBusPendingReply<NmSettings> settings = *one;
                        if (!settings.isError()) {
                            const NmSettings& s = settings.value();
                            const QString type = NB::profileType(s);
                            collect->found[i] = ProfileRef{
                                {NB::profileId(s), NB::profileUuid(s), type, R::isDialUpType(type)},
                                path};
                        }
                        // Only the last reply to arrive calls done; profiles whose settings could
                        // not be read are left out.
                        if (--collect->left > 0) return;
                        QList<ProfileRef> profiles;
                        for (const auto& profile : collect->found)
                            if (profile) profiles << *profile;
                        done(profiles);
                    });
        }
    });
}

void NetworkManagerDialUp::listProfiles(std::function<void(const QList<DialProfile>&)> done) {
    // The same look-up, with the object paths dropped.
    fetchProfiles([done = std::move(done)](const QList<ProfileRef>& refs) {
        QList<DialProfile> profiles;
        for (const ProfileRef& ref : refs)
            profiles << ref.profile;
        done(profiles);
    });
}

}  // namespace vantrel
