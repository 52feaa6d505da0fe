// The main window's side of the options dialog: opening it once, and what applying its pages
// changes beyond the settings record.

#include <QDate>

#include "common/message_table.h"
#include "common/settings_record.h"
#include "gui/main_actions.h"
#include "gui/main_window.h"
#include "gui/message_box.h"
#include "gui/options_dialog.h"
#include "organise/download_history.h"
#include "organise/organiser.h"
#include "shell/app_controller.h"
#include "shell/network_dial_up_link.h"

namespace vantrel {

void MainWindow::showOptions() {
    if (options_) {
        options_->raise();
        options_->activateWindow();
        return;
    }
    options_ = new TdlgOptions(CurrentSettings(), this);
    options_->setAttribute(Qt::WA_DeleteOnClose);
    connect(options_, &TdlgOptions::settingsApplied, this, &MainWindow::applyOptions);
    connect(options_, &TdlgOptions::helpRequested, this, &MainWindow::showHelp);
    connect(options_, &TdlgOptions::soundsSetupWanted, this, [this] {
        setUpSounds(
            [dialog = options_] {
                if (dialog) dialog->soundsClosed();
            },
            options_);
    });
    connect(options_, &TdlgOptions::dialProfilesWanted, this, [this] {
        core_.dialUp().listProfiles(
            [dialog = options_](const QList<DialProfile>& profiles, bool found) {
                if (!dialog) return;
                // Dial-up lines first, then the other connections the dialer can bring up.
                QStringList names, others;
                for (const DialProfile& profile : profiles)
                    (profile.dialUp ? names : others) << profile.id;
                names << others;
                dialog->setDialProfiles(names, found);
            });
    });
    options_->open();
}

void MainWindow::applyOptions(const TDataRec& settings, const TDataRec& previous) {
    core_.applyOptions(settings, previous);
    actions_->speed[std::clamp(settings.SpeedMode, 0, 3)]->setChecked(true);
    syncMonitorChecks();

    // A shorter history period cuts the file now when the user agrees; the period is stored
    // either way.
    if (settings.HistoryPeriod < previous.HistoryPeriod) {
        BoxRequest request;
        request.text = Msg(250);
        request.buttons = BoxRequest::Buttons::kYesNo;
        const qint64 period = settings.HistoryPeriod;
        request.answered = [this, period](int answer, bool) {
            if (answer == BoxRequest::kYes)
                core_.organiser().history().CutTo(period, QDate::currentDate());
        };
        ask(std::move(request));
    }
}

}  // namespace vantrel
