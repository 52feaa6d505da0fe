/*
 * Computes the program's file locations from the XDG base-directory variables, falling back to the
 * standard places under the home folder, and makes a private runtime folder. Folder paths come
 * back ending in a slash, so callers can append file names directly.
 */
#include "platform/user_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include "platform/atomic_file.h"

namespace vantrel::UserFolders {

namespace {

const QString kVendorFolder = QStringLiteral("Corvano");

QString envFolder(const char* name, const QString& fallback) {
    // An unset, empty or relative value falls back.
    const QString value = qEnvironmentVariable(name);
    // The base-directory rules ignore relative paths.
    return QDir::isAbsolutePath(value) ? value : fallback;
}

}  // namespace

QString settingsFile() {
    const QString config = envFolder("XDG_CONFIG_HOME", QDir::homePath() + "/.config");
    return withSlash(config) + kVendorFolder + QStringLiteral("/Vantrel.conf");
}

QStringList machineSettingsFiles() {
    QStringList files;
    // A colon-separated list, meaning /etc/xdg when unset or empty; e.g.
    // "/etc/xdg:relative:/opt/conf" yields two files, under /etc/xdg and /opt/conf.
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty()) dirs = QStringLiteral("/etc/xdg");
    for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            files << withSlash(dir) + kVendorFolder + QStringLiteral("/Vantrel.conf");
    }
    return files;
}

QString defaultDataFolder() {
    const QString data = envFolder("XDG_DATA_HOME", QDir::homePath() + "/.local/share");
    return withSlash(data) + kVendorFolder + QStringLiteral("/Vantrel/");
}

QString downloadsFolder() {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // With no download location known, the home folder is used.
    return withSlash(downloads.isEmpty() ? QDir::homePath() : downloads);
}

QString withSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString programFolder() {
    return withSlash(QCoreApplication::applicationDirPath());
}

QString privateRuntimeFolder(QString* error) {
    const QString runtime = envFolder("XDG_RUNTIME_DIR", QString());
    // XDG_RUNTIME_DIR is preferred; without an absolute one the cache folder is used instead, e.g.
    // $HOME/.cache/vantrel/.
    const QString base =
        runtime.isEmpty() ? envFolder("XDG_CACHE_HOME", QDir::homePath() + "/.cache") : runtime;
    const QString folder = withSlash(base) + QStringLiteral("vantrel/");
    // An empty result means ensurePrivateFolder refused the folder; error is passed on to it for
    // the reason.
    return ensurePrivateFolder(folder, error) ? folder : QString();
}

}  // namespace vantrel::UserFolders
