/*
 * Opens files and folders through the desktop. openFile hands a file URL to its default
 * application. showInFolder asks the freedesktop FileManager1 service on D-Bus to select the item,
 * and otherwise opens the containing folder.
 */
#include "gui/desktop_services.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "common/program_log.h"

namespace vantrel::DesktopServices {

namespace {

const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");

}  // namespace

bool openFile(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool showInFolder(const QString& path, const QString& fallback) {
    QString shown = path;
    // The fallback replaces the path only when the path is missing and the fallback exists.
    if (!QFileInfo::exists(shown) && !fallback.isEmpty() && QFileInfo::exists(fallback))
        shown = fallback;
    // When neither file exists, the folder of the original path is opened, not the fallback's.
    if (!QFileInfo::exists(shown))
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface() &&
        bus.interface()->isServiceRegistered(kFileManager).value()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kFileManager, QStringLiteral("/org/freedesktop/FileManager1"), kFileManager,
            QStringLiteral("ShowItems"));
        // ShowItems takes a list of URIs and a startup id, which is left empty here.
        call << QStringList{QUrl::fromLocalFile(shown).toString()} << QString();
        // Not waited for: the file manager may take its time to come up.
        if (bus.send(call)) return true;
    }
    // Reached when no service is registered or send() could not queue the call.
    WriteProgramLog(QStringLiteral("No file manager service: opening the folder of ") + shown);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(shown).absolutePath()));
}

}  // namespace vantrel::DesktopServices
