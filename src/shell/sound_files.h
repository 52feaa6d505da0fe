#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace vantrel {

// The five sound events and the `Sounds` setting that names a file for each, in event order,
// separated by ";".
namespace SoundFiles {

enum Event { kAdded = 0, kStarted = 1, kStopped = 2, kCompleted = 3, kError = 4 };
constexpr int kEventCount = 5;
using Entries = std::array<QString, kEventCount>;

// The file of event `index`: the text between separator `index` and the next one. An index
// that names no entry (negative, or past the last) gives the last entry, so a short list
// lends its last sound to the events after it; an empty setting gives an empty name.
QString SoundFileOf(const QString& sounds, int index);

// The five entries as the sounds window shows them, and back: always five, no ";" after the
// last, so a list with fewer entries comes back with five.
Entries splitSounds(const QString& sounds);
QString joinSounds(const Entries& entries);

// The folders where a sound named without a folder is looked for after the data folder:
// "sounds/" under $XDG_DATA_HOME and each of $XDG_DATA_DIRS (ending in "/").
QStringList xdgSoundFolders();

// The file to play for `name`: a name with a folder part as it stands; a bare name in
// `dataFolder`, then in each of `soundFolders`, then among the sounds the program carries
// (":/sounds/"). Empty when nothing by that name exists.
QString locateSound(const QString& name, const QString& dataFolder,
                    const QStringList& soundFolders);

}  // namespace SoundFiles

}  // namespace vantrel
