#include "gui/main_window.h"

#include <QHeaderView>
#include <QInputDialog>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableView>

#include "common/message_table.h"
#include "engine/download_job.h"  // connecting to jobListed needs the complete TDClass
#include "gui/job_list_model.h"
#include "shell/app_controller.h"
#include "shell/download_manager.h"
#include "shell/hand_off_receiver.h"
#include "shell/identity.h"
#include "shell/settings_store.h"

namespace vantrel {

MainWindow::MainWindow(AppController& core, QWidget* parent)
    : QMainWindow(parent),
      model_(new JobListModel(core.downloads(), this)),
      view_(new QTableView(this)) {
    setWindowTitle(Identity::defaultCaption());
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setStretchLastSection(true);
    setCentralWidget(view_);
    statusBar();
    resize(800, 450);

    // Until the full window exists: one way to type an address in.
    QAction* add = menuBar()->addMenu(Msg(74))->addAction(QStringLiteral("&Add address..."));
    add->setShortcut(QKeySequence::New);
    connect(add, &QAction::triggered, this, [this, &core] {
        auto* dialog = new QInputDialog(this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setLabelText(Msg(75));
        dialog->setTextValue(QStringLiteral("http://"));
        connect(dialog, &QInputDialog::textValueSelected, this, [&core](const QString& address) {
            core.handOff().InterpretArgument(address.trimmed(), {}, {});
        });
        dialog->open();
    });
    connect(&core.downloads(), &DownloadManager::jobListed, this, &MainWindow::selectJob);
}

void MainWindow::recordInSettings(SettingsStore& store) {
    IniStore& file = store.file();
    file.setValue(IniStore::kGeneral, u"VTCaption", Identity::defaultCaption());
    if (store.ReadSetting(u"ToolbarReset1").isEmpty()) {
        file.removeGroup(u"DFS1/Columns");
        file.setValue(IniStore::kGeneral, u"ToolbarReset1", QStringLiteral("Done"));
    }
    file.setValue(u"Size&Pos/Bar0", u"Row", QStringLiteral("0"));
    file.setValue(u"Size&Pos/Bar1", u"Row", QStringLiteral("1"));
}

void MainWindow::selectJob(const TDClass* job) {
    const int row = model_->rowOf(job);
    if (row < 0) return;
    view_->selectRow(row);
    view_->scrollTo(model_->index(row, 0));
}

}  // namespace vantrel
