#pragma once

#include <QObject>
#include <QSet>
#include <QString>

namespace vantrel {

// Plays the sound of an event without ever making the window wait: a WAV file through a
// short-lived sound effect, any other format through a media player, each freeing itself when
// it has played. Without an audio output the program stays silent and says so once in the
// program log; a sound that cannot be found or played is logged once per file.
class SoundPlayer : public QObject {
    Q_OBJECT

public:
    explicit SoundPlayer(QObject* parent = nullptr);

    // Plays `name`, or when it is empty the file of `event` in `Sounds`. Nothing when the
    // name stays empty.
    void play(int event, const QString& name = {});

    // The file `play` would start for these arguments (empty: nothing to play).
    QString fileFor(int event, const QString& name = {}) const;

private:
    bool haveOutput();
    void logOnce(const QString& key, const QString& text);

    QSet<QString> logged_;
};

}  // namespace vantrel
