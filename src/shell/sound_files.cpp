/*
 * Splits the ";"-separated Sounds setting into one file name per event, joins the five names back
 * into one setting, and turns a name into a path that can be played. splitSounds asks SoundFileOf
 * for each event index, so a short list repeats its last entry for the events after it.
 * locateSound looks in the data folder first, then in the folders from xdgSoundFolders, then among
 * the built-in resources.
 */
#include "shell/sound_files.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vantrel::SoundFiles {

QString SoundFileOf(const QString& sounds, int index) {
    const QStringList entries = sounds.split(QLatin1Char(';'));
    // Splitting an empty setting still gives one empty entry, so entries.last() always has an
    // element. For example, "a;b" with index 3 gives "b".
    if (index < 0 || index >= entries.size()) return entries.last();
    return entries[index];
}

Entries splitSounds(const QString& sounds) {
    Entries entries;
    for (int i = 0; i < kEventCount; ++i)
        entries[i] = SoundFileOf(sounds, i);
    return entries;
}

QString joinSounds(const Entries& entries) {
    return QStringList(entries.begin(), entries.end()).join(QLatin1Char(';'));
}

QStringList xdgSoundFolders() {
    QStringList folders;
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << QDir(data).filePath(QStringLiteral("sounds")) + QLatin1Char('/');
    folders.removeDuplicates();
    return folders;
}

QString locateSound(const QString& name, const QString& dataFolder,
                    const QStringList& soundFolders) {
    if (name.isEmpty()) return {};
    // A name with a slash is taken as a full path and is returned only if it exists; no folder is
    // searched for it.
    if (name.contains(QLatin1Char('/'))) return QFileInfo::exists(name) ? name : QString();
    QStringList candidates;
    if (!dataFolder.isEmpty()) candidates << dataFolder;
    // The data folder comes first so that the user's own copy wins over an XDG or built-in file of
    // the same name. ":/sounds/" is a Qt resource path.
    candidates << soundFolders << QStringLiteral(":/sounds/");
    for (const QString& folder : candidates) {
        QString path = QDir(folder).filePath(name);
        // isFile rather than exists, so a folder that happens to carry the name is passed over.
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

}  // namespace vantrel::SoundFiles
