/*
 * Reads, writes and removes the desktop autostart entry file. isEnabled looks only at the [Desktop
 * Entry] group for a Hidden key set to true. setEnabled either deletes the file or writes a fresh
 * entry through QSaveFile, with the program quoted by quotedExec. A failed write therefore leaves
 * any earlier file in place. The path is passed in by the caller, so it need not be the one
 * defaultPath gives.
 */
#include "shell/autostart_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace vantrel::AutostartEntry {

QString defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/vantrel.desktop");
}

bool isEnabled(const QString& path) {
    QFile file(path);
    // A missing or unreadable file counts as disabled. An existing file counts as enabled unless
    // it is hidden.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Each group header turns the scan on or off, so a Hidden=true under any other group
            // is ignored.
            inEntry = line == QLatin1StringView("[Desktop Entry]");
            continue;
        }
        if (!inEntry) continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0 || line.left(equals).trimmed() != QLatin1StringView("Hidden")) continue;
        // Any Hidden=true in the group disables the entry, even after an earlier Hidden=false. Any
        // other value leaves it enabled.
        if (line.mid(equals + 1).trimmed() == QLatin1StringView("true")) return false;
    }
    return true;
}

QString quotedExec(const QString& program) {
    // Inside double quotes the desktop entry format reserves ", `, $ and \ (each escaped with \); a
    // field code starts with %, so a literal one is doubled.
    QString quoted;
    // For example, the program /opt/a b$ becomes /opt/a b\$ here, then /opt/a b\\$ after the
    // backslashes are doubled, and is written as "/opt/a b\\$". A % becomes %%.
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        if (c == u'%') quoted += u'%';
        quoted += c;
    }
    // The file's string escapes come on top: each backslash is written twice.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    return u'"' + quoted + u'"';
}

bool setEnabled(const QString& path, bool on, const QString& program, QString* error) {
    if (!on) {
        // Removing an entry that does not exist counts as success.
        if (!QFileInfo::exists(path) || QFile::remove(path)) return true;
        *error = QStringLiteral("%1 could not be removed.").arg(path);
        return false;
    }
    // mkpath creates the autostart folder and any missing parents. It also succeeds when they
    // already exist.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("%1 could not be made.").arg(QFileInfo(path).absolutePath());
        return false;
    }
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        const QString entry = QStringLiteral(
                                  "[Desktop Entry]\nType=Application\nName=Vantrel\n"
                                  "Comment=Download manager\nExec=%1\nIcon=vantrel\n"
                                  "Terminal=false\nX-GNOME-Autostart-enabled=true\n")
                                  .arg(quotedExec(program));
        file.write(entry.toUtf8());
        // Only commit replaces the target file. When open or commit fails, the reason is
        // QSaveFile's error string.
        if (file.commit()) return true;
    }
    *error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
}

}  // namespace vantrel::AutostartEntry
