/*
 * Asks logind on the system D-Bus to power off, hibernate or suspend, without blocking. `done`
 * gets an empty string on success or the method name and the bus error; hibernate falls back to
 * Suspend when Hibernate fails.
 */
#include "platform/login1_power.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace vantrel {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");

}  // namespace

Login1Power::Login1Power(QObject* parent) : QObject(parent) {}

void Login1Power::powerOff(Done done) {
    call(QStringLiteral("PowerOff"), std::move(done));
}

void Login1Power::hibernate(Done done) {
    call(QStringLiteral("Hibernate"), [this, done = std::move(done)](const QString& error) {
        if (error.isEmpty()) return done(error);
        // The Suspend result alone reaches `done`; the Hibernate error is dropped.
        call(QStringLiteral("Suspend"), done);
    });
}

void Login1Power::call(const QString& method, Done done) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        // Without a bus, `done` runs at once, inside this call.
        done(QStringLiteral("no system bus: ") + bus.lastError().message());
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    // The argument is logind's interactive flag; false asks it not to prompt for authorization.
    message << false;  // not interactive
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [method, done = std::move(done)](QDBusPendingCallWatcher* finished) {
                // deleteLater frees the watcher after the reply has been read here.
                finished->deleteLater();
                const QDBusPendingReply<> reply = *finished;
                done(reply.isError() ? method + QStringLiteral(": ") + reply.error().message()
                                     : QString());
            });
}

}  // namespace vantrel
