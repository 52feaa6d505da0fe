// The main window's part in the organisation: the category tree choosing the list's rows,
// the history panel, the site manager and the languages.

#include <QApplication>

#include "engine/download_job.h"
#include "gui/category_filter_proxy.h"
#include "gui/category_tree.h"
#include "gui/history_panel.h"
#include "gui/history_tree_model.h"
#include "gui/job_list_model.h"
#include "gui/language_menu.h"
#include "gui/main_actions.h"
#include "gui/main_window.h"
#include "gui/site_manager_dialog.h"
#include "organise/category_list.h"
#include "organise/organiser.h"
#include "organise/site_address.h"
#include "shell/app_controller.h"
#include "shell/link_adder.h"
#include "shell/settings_store.h"

namespace vantrel {

void MainWindow::connectOrganisation() {
    connect(categoryTree_, &CategoryTreeView::currentCategoryChanged, this,
            &MainWindow::categoryChanged);
    connect(categoryTree_, &CategoryTreeView::filterChanged, this, &MainWindow::categoryChanged);
    connect(categoryTree_, &CategoryTreeView::defaultFolderChanged, this,
            [this](const QString& folder) { core_.setDefaultFolder(folder); });
    connect(categoryTree_, &CategoryTreeView::nodeEdited, this, [this] {
        sorted_->refilter();
        updateInfoView();
    });
    connect(history_, &HistoryPanel::addToProjectsRequested, this,
            [this](const QString& url, const QString& comment, const QString& path) {
                core_.adder().AddFromHistory(url, comment, path);
            });
    focusWatch_ =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            if (old == categoryTree_ || now == categoryTree_) updateInfoView();
        });
    connect(actions_->exportHistory, &QAction::triggered, history_, &HistoryPanel::exportToFile);
    connect(actions_->siteManager, &QAction::triggered, this, [this] { showSiteManager(); });
    connect(actions_->addToSiteManager, &QAction::triggered, this, &MainWindow::addToSiteManager);
    connect(languages_, &LanguageMenu::languageChanged, this, &MainWindow::languageChanged);
    // The tree chose its node (the one of the last run) before anything listened.
    sorted_->refilter();
}

void MainWindow::followCategory(const TDClass* job) {
    // A download that starts, ends, goes to the Trash Can or changes its name may enter or
    // leave the current category.
    const int row = model_->rowOf(job);
    if (row < 0) return;
    const bool listed = sorted_->mapFromSource(model_->index(row, 0)).isValid();
    if (listed != core_.organiser().categories().ShowsJob(*job)) categoryChanged();
}

void MainWindow::languageChanged() {
    // The names of the built-in nodes, the history's groups and the list's cells are
    // messages of the language in force.
    categoryTree_->refresh();
    if (historyLoaded_) history_->model()->rebuild();
    model_->markAll();
    categoryChanged();
}

TdlgSiteManager* MainWindow::siteManager() const {
    return siteManager_;
}

TdlgSiteManager& MainWindow::showSiteManager() {
    if (!siteManager_) {
        Organiser& organiser = core_.organiser();
        siteManager_ =
            new TdlgSiteManager(organiser.sites(), organiser.categories(), &core_.settings(), this);
        siteManager_->setAttribute(Qt::WA_DeleteOnClose);
    }
    siteManager_->show();
    siteManager_->raise();
    siteManager_->activateWindow();
    return *siteManager_;
}

void MainWindow::addToSiteManager() {
    const TDClass* job = currentJob();
    if (!job) return;
    // The site is the download's scheme and server, without a login.
    const SiteAddress address = SiteAddress::split(job->URL());
    showSiteManager().addSite(address.scheme + address.host);
}

void MainWindow::categoryChanged() {
    sorted_->refilter();
    updateInfoView();
    updateCommands();
    updateStatusPanels(0);
}

}  // namespace vantrel
