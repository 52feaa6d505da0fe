/*
 * Asks the desktop's file manager over the session D-Bus to show and select a file. When the bus,
 * the service or the call fails, it falls back to opening the file's folder with the desktop's
 * default handler.
 */
#include "gui/file_manager.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace vantrel {

bool ShowInFileManager(const QString& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusInterface fileManager(QStringLiteral("org.freedesktop.FileManager1"),
                                   QStringLiteral("/org/freedesktop/FileManager1"),
                                   QStringLiteral("org.freedesktop.FileManager1"), bus);
        if (fileManager.isValid()) {
            const QDBusMessage reply = fileManager.call(
                QStringLiteral("ShowItems"),
                QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)}, QString());
            // Only a real method reply counts as success; an error reply falls through to opening
            // the folder.
            if (reply.type() == QDBusMessage::ReplyMessage) return true;
        }
    }
    // The result here is openUrl's result for the containing folder; for example, "/tmp/a/b.zip"
    // opens "/tmp/a".
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

}  // namespace vantrel
