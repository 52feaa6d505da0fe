// The main window's sounds and its speed monitor's colours.

#include <QApplication>

#include "common/settings_record.h"
#include "gui/drop_box.h"
#include "gui/main_window.h"
#include "gui/sound_player.h"
#include "gui/sounds_dialog.h"
#include "gui/speed_colors_dialog.h"
#include "gui/speed_monitor.h"
#include "shell/app_controller.h"
#include "shell/download_manager.h"

namespace vantrel {

namespace {

void changeSettings(const std::function<void(TDataRec&)>& change) {
    TDataRec settings = *CurrentSettings();
    change(settings);
    PublishSettings(std::move(settings));
}

TdlgDiagColors::Colors diagramColors(const TDataRec& s) {
    return {s.DiagramStartColor, s.DiagramFinalColor, s.DiagramMainColor, s.DiagramShadowColor};
}

}  // namespace

void MainWindow::connectSounds() {
    sounds_ = new SoundPlayer(this);
    // The core decides whether an event sounds (EnableSounds); the window only plays it.
    connect(&core_.downloads(), &DownloadManager::sound, sounds_,
            [this](int event) { sounds_->play(event); });
    connect(speed_, &SpeedMonitor::adjustRequested, this, [this] { adjustSpeedMonitor(); });
}

TdlgSounds& MainWindow::setUpSounds(std::function<void()> closed, QWidget* over) {
    // A closed dialog lingers until the event loop deletes it: only a shown one is raised.
    if (soundsDialog_ && soundsDialog_->isVisible()) {
        soundsDialog_->raise();
        soundsDialog_->activateWindow();
        return *soundsDialog_;
    }
    // Over the options dialog when it asks: the window under a window-modal dialog takes no input.
    soundsDialog_ = new TdlgSounds(CurrentSettings()->Sounds, *sounds_, over ? over : this);
    soundsDialog_->setAttribute(Qt::WA_DeleteOnClose);
    TdlgSounds* dialog = soundsDialog_;
    connect(dialog, &QDialog::accepted, this, [dialog] {
        changeSettings([sounds = dialog->sounds()](TDataRec& s) { s.Sounds = sounds; });
    });
    connect(dialog, &QDialog::finished, this, [closed = std::move(closed)] {
        if (closed) closed();
    });
    dialog->open();
    return *dialog;
}

TdlgDiagColors& MainWindow::adjustSpeedMonitor() {
    if (colorsDialog_ && colorsDialog_->isVisible()) {
        colorsDialog_->raise();
        colorsDialog_->activateWindow();
        return *colorsDialog_;
    }
    const auto settings = CurrentSettings();
    colorsDialog_ = new TdlgDiagColors(diagramColors(*settings), settings->SpeedInterval, this);
    colorsDialog_->setAttribute(Qt::WA_DeleteOnClose);
    TdlgDiagColors* dialog = colorsDialog_;
    // Restoring the defaults holds at once: Cancel afterwards keeps them.
    connect(dialog, &TdlgDiagColors::resetConfirmed, this, [this, dialog] {
        changeSettings([](TDataRec& s) {
            s.DiagramStartColor = s.DefDiagramStartColor;
            s.DiagramFinalColor = s.DefDiagramFinalColor;
            s.DiagramMainColor = s.DefDiagramMainColor;
            s.DiagramShadowColor = s.DefDiagramShadowColor;
        });
        dialog->setColors(diagramColors(*CurrentSettings()));
        redrawSpeedGraphs();
    });
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        // The graph keeps bytes per second in each column, so its history reads the same at
        // any interval: only the columns to come change their length.
        changeSettings([colors = dialog->colors(), interval = dialog->interval()](TDataRec& s) {
            s.DiagramStartColor = colors.start;
            s.DiagramFinalColor = colors.final;
            s.DiagramMainColor = colors.main;
            s.DiagramShadowColor = colors.shadow;
            s.SpeedInterval = interval;
        });
        redrawSpeedGraphs();
    });
    dialog->open();
    return *dialog;
}

void MainWindow::redrawSpeedGraphs() {
    const auto s = CurrentSettings();
    speed_->graph()->setColors(s->DiagramStartColor, s->DiagramFinalColor, s->DiagramMainColor,
                               s->DiagramShadowColor);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<TdlgDropBox*>(window)) box->update();
}

}  // namespace vantrel
