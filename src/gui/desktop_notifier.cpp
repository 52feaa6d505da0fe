/*
 * Reports finished and failed downloads to the desktop through the freedesktop notification
 * service on the session D-Bus, and falls back to the balloon callback whenever notify() finds no
 * such service. A notification for a finished file carries two actions. The id that Notify sends
 * back later is stored in paths_ together with the file. The ActionInvoked signal, connected in
 * the constructor, looks that id up and emits openRequested or showInFolderRequested. Separately,
 * setProgress broadcasts a launcher-entry Update signal with the overall share and the running
 * count, and skips the send while the rounded share stays the same.
 */
#include "gui/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>
#include <cmath>

#include "shell/identity.h"

namespace vantrel {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

}  // namespace

DesktopNotifier::DesktopNotifier(std::function<void(const QString&, const QString&)> balloon,
                                 QObject* parent)
    : QObject(parent), balloon_(std::move(balloon)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The subscription lasts for the object's life; an id that has no entry in paths_ is ignored
    // by actionInvoked.
    if (bus.isConnected())
        bus.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                    SLOT(actionInvoked(uint, QString)));
}

bool DesktopNotifier::notify(const QString& title, const QString& body, const QString& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Returns false without sending when there is no bus or no registered notification service,
    // which is the callers' cue to use the balloon.
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(kService).value())
        return false;
    QStringList actions;
    // Actions go as key/label pairs, and actionInvoked compares against the keys "open" and
    // "folder". A failed download passes an empty path and so gets no actions.
    if (!path.isEmpty())
        actions << QStringLiteral("open") << tr("Open") << QStringLiteral("folder")
                << tr("Show in folder");
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("vantrel"));
    // Notify's arguments in order are application name, replaces-id 0 for a new notification,
    // icon, summary, body, actions, hints, and expire timeout -1 for the server's default.
    call << Identity::productName() << uint(0) << QStringLiteral("vantrel") << title << body
         << actions << hints << int(-1);
    // Answered later: the id ties a chosen action to its file.
    const QDBusPendingCall pending = bus.asyncCall(call);
    auto* watcher = new QDBusPendingCallWatcher(pending, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, path](QDBusPendingCallWatcher* w) {
                const QDBusPendingReply<uint> reply = *w;
                // Only notifications with a file are remembered, and an invalid reply leaves
                // nothing behind. An entry leaves paths_ only when an action on it arrives.
                if (reply.isValid() && !path.isEmpty()) paths_.insert(reply.value(), path);
                w->deleteLater();
            });
    return true;
}

void DesktopNotifier::finished(const QString& name, const QString& path) {
    const QString title = tr("Download complete");
    // The balloon shows the same title and name only if notify() returned false and a balloon
    // callback was given.
    if (!notify(title, name, path) && balloon_) balloon_(title, name);
}

void DesktopNotifier::failed(const QString& name, const QString& reason) {
    const QString title = tr("Download failed");
    // With name "a.zip" and reason "timeout" the body is "a.zip\ntimeout"; an empty reason leaves
    // only the name.
    const QString body = reason.isEmpty() ? name : name + QStringLiteral("\n") + reason;
    if (!notify(title, body, {}) && balloon_) balloon_(title, body);
}

void DesktopNotifier::actionInvoked(uint id, const QString& action) {
    // take() removes the entry, so a second action on the same notification finds an empty path
    // and does nothing.
    const QString path = paths_.take(id);
    if (path.isEmpty()) return;
    if (action == QStringLiteral("open")) emit openRequested(path);
    if (action == QStringLiteral("folder")) emit showInFolderRequested(path);
}

void DesktopNotifier::setProgress(double share, int running) {
    // Rounds to hundredths so small moves don't resend: 0.421 and 0.424 both become 0.42. Any
    // negative share becomes -1, which hides the bar. lastShare_ starts at -2, which no rounded
    // value equals, so the first call always sends.
    const double rounded = share < 0 ? -1 : std::round(share * 100) / 100;
    if (rounded == lastShare_) return;
    lastShare_ = rounded;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/corvano/vantrel"), QStringLiteral("com.canonical.Unity.LauncherEntry"),
        QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("progress-visible"), rounded >= 0);
    // Visibility follows the sign, and the value is clamped so a hidden bar carries 0 rather than
    // -1.
    properties.insert(QStringLiteral("progress"), std::max(0.0, rounded));
    properties.insert(QStringLiteral("count-visible"), running > 0);
    properties.insert(QStringLiteral("count"), qint64(running));
    signal << QStringLiteral("application://vantrel.desktop") << properties;
    bus.send(signal);
}

}  // namespace vantrel
