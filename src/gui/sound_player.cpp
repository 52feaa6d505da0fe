/*
 * Plays the sound chosen for a program event, or a file named directly. fileFor resolves the
 * choice through the settings and the known sound folders. play uses a QSoundEffect for .wav files
 * and a QMediaPlayer for anything else, and each of these objects deletes itself when it ends or
 * fails. logOnce keeps a set of keys so that each missing file, failing file, or missing audio
 * output is written to the program log only once per SoundPlayer.
 */
#include "gui/sound_player.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QUrl>

#include "common/program_log.h"
#include "common/settings_record.h"
#include "shell/sound_files.h"

// The program's own sounds live in the static GUI library: they have to be registered by hand.
static void registerBundledSounds() {
    // A function-local static is initialized once, so the resource is registered a single time
    // however many players are built.
    static const bool registered = [] {
        Q_INIT_RESOURCE(sounds);
        return true;
    }();
    (void)registered;
}

namespace vantrel {

namespace {

// A path starting with ':' is a Qt resource: ":/a.wav" becomes "qrc:/a.wav". Any other path
// becomes a local file URL.
QUrl urlOf(const QString& file) {
    return file.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + file)
                                             : QUrl::fromLocalFile(file);
}

}  // namespace

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent) {
    registerBundledSounds();
}

// An empty name falls back to the sound configured for the event. If no sound is chosen, the
// result is empty; otherwise the file is searched for in the data folder and the XDG sound
// folders.
QString SoundPlayer::fileFor(int event, const QString& name) const {
    const auto settings = CurrentSettings();
    const QString chosen = name.isEmpty() ? SoundFiles::SoundFileOf(settings->Sounds, event) : name;
    if (chosen.isEmpty()) return {};
    return SoundFiles::locateSound(chosen, settings->DataFolder, SoundFiles::xdgSoundFolders());
}

void SoundPlayer::play(int event, const QString& name) {
    const QString file = fileFor(event, name);
    // Tells "no sound chosen", which stays silent, apart from "chosen but not found", which is
    // logged once per chosen name.
    if (file.isEmpty()) {
        const QString chosen =
            name.isEmpty() ? SoundFiles::SoundFileOf(CurrentSettings()->Sounds, event) : name;
        if (!chosen.isEmpty())
            logOnce(chosen, QStringLiteral("Sound file not found: %1").arg(chosen));
        return;
    }
    if (!haveOutput()) return;

    if (QFileInfo(file).suffix().compare(QLatin1String("wav"), Qt::CaseInsensitive) == 0) {
        auto* effect = new QSoundEffect(this);
        // Removes the effect on a load error, and after playback stops through the playingChanged
        // handler below.
        connect(effect, &QSoundEffect::statusChanged, this, [this, effect, file] {
            if (effect->status() == QSoundEffect::Error) {
                logOnce(file, QStringLiteral("Sound not played: %1").arg(file));
                effect->deleteLater();
            }
        });
        connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
            if (!effect->isPlaying()) effect->deleteLater();
        });
        effect->setSource(urlOf(file));
        effect->play();
        return;
    }

    auto* player = new QMediaPlayer(this);
    // The audio output is the player's child, so it is deleted with the player.
    player->setAudioOutput(new QAudioOutput(player));
    connect(player, &QMediaPlayer::errorOccurred, this,
            [this, player, file](QMediaPlayer::Error, const QString& reason) {
                logOnce(file, QStringLiteral("Sound not played: %1 (%2)").arg(file, reason));
                player->deleteLater();
            });
    // The player removes itself at the end of playback or when the media cannot be used.
    connect(player, &QMediaPlayer::mediaStatusChanged, player,
            [player](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
                    player->deleteLater();
            });
    player->setSource(urlOf(file));
    player->play();
}

// Plays nothing when the system reports no default audio output, and logs that once.
bool SoundPlayer::haveOutput() {
    if (!QMediaDevices::defaultAudioOutput().isNull()) return true;
    logOnce(QString(), QStringLiteral("No audio output: sounds are not played"));
    return false;
}

// After the first message under a key, later messages with the same key are dropped for this
// object's lifetime.
void SoundPlayer::logOnce(const QString& key, const QString& text) {
    if (logged_.contains(key)) return;
    logged_.insert(key);
    WriteProgramLog(text);
}

}  // namespace vantrel
