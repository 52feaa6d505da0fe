#pragma once

#include <QDialog>

#include "shell/sound_files.h"

class QPushButton;
class QTreeWidget;

namespace vantrel {

class SoundPlayer;

// "Sounds setup": the sound file of each of the five sound events. OK gives the five entries
// joined by ";" (`sounds()`); the caller stores them. Every question it asks opens with
// `open()`: nothing here waits in an event loop of its own.
class TdlgSounds : public QDialog {
    Q_OBJECT

public:
    TdlgSounds(const QString& sounds, SoundPlayer& player, QWidget* parent = nullptr);

    // The `Sounds` setting as the rows now give it.
    QString sounds() const;
    // Where "&Browse" opens for a file named without a folder: the first sound folder that
    // exists, ending in "/" (empty when there is none).
    static QString mediaFolder();

    QTreeWidget* list() const { return list_; }
    QPushButton* playButton() const { return play_; }
    QPushButton* browseButton() const { return browse_; }

    // Opens the file dialog on the selected row's file (the first row when none is), and
    // again after "There is no such file" until an existing file or Cancel.
    void browse();

private:
    void askForFile(const QString& start);
    void fileChosen(const QString& file);
    void playSelected();
    int selectedRow() const;

    SoundPlayer& player_;
    QTreeWidget* list_;
    QPushButton* play_;
    QPushButton* browse_;
    QString media_;
};

}  // namespace vantrel
