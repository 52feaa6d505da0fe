/*
 * Writes or removes the per-user native-messaging host manifests that let Firefox and
 * Chromium-family browsers start the host for the extension. hostManifest builds the JSON for one
 * browser, and userManifests lists the profile and manifest folders below the home folder.
 * registerForUser walks that list, writing each manifest through hostManifest or deleting it, and
 * collects one problem line for each file that fails.
 */
#include "capture/browser_registration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "capture/browser_request.h"

namespace vantrel::BrowserRegistration {

QByteArray hostManifest(Browser browser, const QString& hostPath) {
    QJsonObject manifest{
        {QStringLiteral("name"), QLatin1StringView(kHostName)},
        {QStringLiteral("description"), QStringLiteral("Vantrel download manager")},
        {QStringLiteral("path"), hostPath},
        {QStringLiteral("type"), QStringLiteral("stdio")},
    };
    if (browser == Browser::kFirefox)
        manifest.insert(QStringLiteral("allowed_extensions"),
                        QJsonArray{QLatin1StringView(BrowserRequest::kFirefoxId)});
    else
        manifest.insert(QStringLiteral("allowed_origins"),
                        QJsonArray{QStringLiteral("chrome-extension://") +
                                   QLatin1StringView(BrowserRequest::kChromiumId) + u'/'});
    return QJsonDocument(manifest).toJson(QJsonDocument::Indented);
}

const QList<UserManifest>& userManifests() {
    static const QList<UserManifest> manifests{
        {Browser::kFirefox, ".mozilla", ".mozilla/native-messaging-hosts"},
        {Browser::kChromium, ".config/chromium", ".config/chromium/NativeMessagingHosts"},
        {Browser::kChromium, ".config/google-chrome", ".config/google-chrome/NativeMessagingHosts"},
    };
    return manifests;
}

QStringList registerForUser(const QString& home, const QString& hostPath, bool enabled) {
    QStringList problems;
    const QDir homeDir(home);
    for (const UserManifest& entry : userManifests()) {
        const QString folder = homeDir.filePath(QString::fromLatin1(entry.folder));
        const QString path = folder + u'/' + QLatin1StringView(kHostName) + QStringLiteral(".json");
        // Turning the integration off removes the manifest from every listed folder, whether or
        // not the browser's profile exists; a file that is already missing is no problem.
        if (!enabled) {
            if (QFileInfo::exists(path) && !QFile::remove(path))
                problems << path + QStringLiteral(": cannot be removed");
            continue;
        }
        if (!QFileInfo(homeDir.filePath(QString::fromLatin1(entry.profile))).isDir()) continue;
        // QSaveFile writes to a temporary file and replaces the manifest only on commit, so a
        // failed write leaves any earlier manifest as it was.
        QSaveFile file(path);
        if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) ||
            file.write(hostManifest(entry.browser, hostPath)) < 0 || !file.commit())
            problems << path + QStringLiteral(": ") + file.errorString();
    }
    return problems;
}

}  // namespace vantrel::BrowserRegistration
