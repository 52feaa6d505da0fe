/*
 * Builds and runs the main window of a download manager: a job list (a JobListModel behind a
 * CategoryFilterProxy that filters and sorts), a left pane with the category tree and history, a
 * bottom pane of tabs plus a speed monitor, and the menus, toolbars, status bar and tray. Settings
 * are read as a shared snapshot from CurrentSettings and changed only by copying, editing and
 * publishing the whole record; applyView then matches every widget to the new snapshot. Signals
 * from DownloadManager and its EventLog feed the views of the current job, and everySecond
 * refreshes the figures once a second. Closing runs through requestExit and finishExit, which
 * saves the layout and waits for every download to stop before the real close.
 */
#include "gui/main_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include "common/display_formats.h"
#include "common/message_table.h"
#include "common/ole_date.h"
#include "common/program_log.h"
#include "common/safe_file_name.h"
#include "common/settings_record.h"
#include "engine/an_stream.h"
#include "engine/download_job.h"
#include "engine/file_opener.h"
#include "engine/segment_controller.h"
#include "gui/category_filter_proxy.h"
#include "gui/category_tree.h"
#include "gui/desktop_notifier.h"
#include "gui/desktop_services.h"
#include "gui/download_map_view.h"
#include "gui/gray_buttons.h"
#include "gui/history_panel.h"
#include "gui/info_rows.h"
#include "gui/job_list_delegate.h"
#include "gui/job_list_model.h"
#include "gui/language_menu.h"
#include "gui/log_view.h"
#include "gui/main_actions.h"
#include "gui/message_box.h"
#include "gui/speed_monitor.h"
#include "gui/theme_icons.h"
#include "gui/toolbar_editor.h"
#include "gui/tray_icon.h"
#include "organise/category.h"
#include "organise/category_editing.h"
#include "organise/category_list.h"
#include "organise/language_catalogue.h"
#include "organise/organiser.h"
#include "shell/app_controller.h"
#include "shell/confirmations.h"
#include "shell/download_manager.h"
#include "shell/event_log.h"
#include "shell/hand_off_receiver.h"
#include "shell/identity.h"
#include "shell/job_log.h"
#include "shell/job_removal.h"
#include "shell/link_adder.h"
#include "shell/pasted_jobs.h"
#include "shell/preview_copy.h"
#include "shell/settings_store.h"
#include "shell/speed_history.h"
#include "shell/status_texts.h"
#include "shell/text_taker.h"

namespace vantrel {

namespace {

// The Part's pixel sizes are for a 13-pixel line; they grow with the font.
int scaled(const QWidget* widget, int pixels) {
    // The factor is the line height over 13, but never below 1, so a small font never shrinks the
    // sizes: with a line height of 26, 185 becomes 370; with a height of 10, 185 stays 185.
    return pixels * std::max(13, widget->fontMetrics().height()) / 13;
}

// restoreLayout and saveLayout both use this group for the window geometry and the pane sizes, so
// the keys they read and write always match.
QString layoutGroup() {
    return QStringLiteral("Sizes");
}

// The whole record is copied, edited and republished as one step, so a reader still holding the
// previous shared_ptr keeps a consistent old snapshot. Every toggle goes through here, one field
// at a time.
void publish(const std::function<void(TDataRec&)>& change) {
    TDataRec settings = *CurrentSettings();
    change(settings);
    PublishSettings(std::move(settings));
}

// A caption strip with a close button over a panel of the left pane.
QWidget* captioned(const QString& caption, const QString& closeHint, QWidget* body,
                   QAction* toggle) {
    // The close button only unchecks the given toggle action. The action's own toggled handler
    // does the hiding, so the panel, the View menu check and the stored setting change together.
    auto* panel = new QWidget;
    auto* strip = new QWidget(panel);
    strip->setAutoFillBackground(true);
    strip->setBackgroundRole(QPalette::Button);
    auto* title = new QLabel(caption, strip);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    auto* close = new QToolButton(strip);
    close->setAutoRaise(true);
    close->setIcon(panel->style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setToolTip(closeHint);
    // The action is the connection's context, so the link is dropped if the action is destroyed
    // first.
    QObject::connect(close, &QToolButton::clicked, toggle, [toggle] { toggle->setChecked(false); });
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(6, 2, 2, 2);
    stripLayout->addWidget(title, 1);
    stripLayout->addWidget(close);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(strip);
    // Stretch 1 gives the body all the spare height, and the strip keeps its natural height.
    layout->addWidget(body, 1);
    return panel;
}

}  // namespace

// sorted_ gets a callback that turns a source row into its job through model_, so the proxy can
// filter by each job's category.
MainWindow::MainWindow(AppController& core, SecondTicker& ticker, QWidget* parent)
    : QMainWindow(parent),
      core_(core),
      actions_(std::make_unique<MainActions>(this)),
      boxes_(new MessageBoxes(ticker, this)),
      model_(new JobListModel(core.downloads(), this)),
      sorted_(new CategoryFilterProxy(
          core.organiser().categories(), [this](int row) { return model_->jobAt(row); }, this)),
      delegate_(new JobListDelegate(this)) {
    WriteProgramLog(QStringLiteral("FormCreate"));
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(Identity::defaultCaption());
    setWindowIcon(ThemeIcons::application());
    setAcceptDrops(true);
    boxes_->setParentWindow(this);
    // Before any box appears, a hidden or minimised window is brought back, so the question never
    // shows without its window.
    boxes_->setBeforeShow([this] {
        if (isHidden() || isMinimized()) showAndRaise();
    });

    // The steps depend on this order: buildLayout creates the list and the panes that the later
    // steps wire up. restoreLayout needs the toolbars and splitters, and applyView needs every
    // panel. The last call fills the views for the current row, or leaves them empty when nothing
    // is selected.
    buildLayout();
    buildMenus();
    buildToolbars();
    buildStatusBar();
    buildTray();
    connectCommands();
    connectCore();
    connectOrganisation();
    restoreLayout();
    applyView();
    selectionChanged();

    WriteProgramLog(QStringLiteral("Create.Done"));
}

MainWindow::~MainWindow() {
    // Focus moves while the base class closes the window and deletes its widgets; by then this
    // window's members are gone and must not hear of it.
    disconnect(focusWatch_);
}

// The caption is written on every call. The column layout is reset only once: while the
// ToolbarReset1 marker is empty the saved column group is removed and the marker is set, so later
// starts skip this. Both toolbars are then pinned to rows 0 and 1.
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

// --- Layout -------------------------------------------------------------------------------

void MainWindow::buildLayout() {
    // Dynamic sorting is off, so the proxy does not re-sort when job values change. The order is
    // set only by sort() in the header click handler below, and rows can drift out of order until
    // the next click.
    sorted_->setSourceModel(model_);
    sorted_->setSortRole(JobListModel::kSortRole);
    sorted_->setDynamicSortFilter(false);

    list_ = new QTreeView(this);
    list_->setObjectName(QStringLiteral("ProjectList"));
    list_->setModel(sorted_);
    list_->setItemDelegate(delegate_);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The view does not sort by itself; the sectionClicked handler below does, so that it controls
    // the indicator and the toggling.
    list_->setSortingEnabled(false);
    list_->setDragEnabled(true);
    list_->setDragDropMode(QAbstractItemView::DragOnly);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setIconSize(QSize(16, 16));
    QHeaderView* header = list_->header();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    // The indicator stays hidden until the first click; the handler uses its visibility to tell a
    // first click from a repeated one.
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    header->setMinimumSectionSize(scaled(this, 20));
    // The Part's widths at the default font, never narrower than the caption.
    for (int column = 0; column < JobListModel::kColumnCount; ++column)
        header->resizeSection(
            column,
            std::max(scaled(this, JobListModel::defaultWidth(column)),
                     header->fontMetrics().horizontalAdvance(JobListModel::caption(column)) +
                         header->fontMetrics().averageCharWidth() * 3));
    // A click sorts, a second click on the same column turns the order round.
    connect(header, &QHeaderView::sectionClicked, this, [this, header](int column) {
        // A trace: the first click on column 2 gives ascending, because no indicator is shown yet.
        // A second click on column 2 gives descending, and a third gives ascending again. A click
        // on column 3 after that always starts ascending.
        const bool same =
            header->isSortIndicatorShown() && header->sortIndicatorSection() == column;
        const Qt::SortOrder order = same && header->sortIndicatorOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        header->setSortIndicatorShown(true);
        header->setSortIndicator(column, order);
        sorted_->sort(column, order);
    });

    // outer_ puts the left pane beside the right side, and mainSplitter_ stacks the job list over
    // the bottom pane inside that right side.
    outer_ = new QSplitter(Qt::Horizontal, this);
    outer_->setObjectName(QStringLiteral("spLeft"));
    mainSplitter_ = new QSplitter(Qt::Vertical, outer_);
    mainSplitter_->setObjectName(QStringLiteral("spMain"));
    outer_->addWidget(buildLeftPanel());
    outer_->addWidget(mainSplitter_);
    // Only the right side takes extra width when the window grows, and it can't be collapsed to
    // nothing.
    outer_->setStretchFactor(1, 1);
    outer_->setCollapsible(1, false);
    mainSplitter_->addWidget(list_);
    mainSplitter_->addWidget(buildBottomPane());
    // Extra height is shared 3 to 2 between the list and the bottom pane, and the list can't be
    // collapsed.
    mainSplitter_->setStretchFactor(0, 3);
    mainSplitter_->setStretchFactor(1, 2);
    mainSplitter_->setCollapsible(0, false);
    setCentralWidget(outer_);
    const int left = scaled(this, 185);
    // The 1000 only stands for "the rest": the splitter adjusts the sizes to its real width, and
    // the left pane keeps its scaled 185 share.
    outer_->setSizes({left, 1000});
    // This is the size used when nothing is saved; restoreLayout overrides it from the stored
    // Width and Height.
    resize(scaled(this, 960), scaled(this, 620));
}

QWidget* MainWindow::buildLeftPanel() {
    // Two captioned panels share a vertical splitter. Whether each is visible is decided only in
    // applyView, from ViewCategoryTree and ViewHistory.
    leftPanel_ = new QSplitter(Qt::Vertical, this);
    leftPanel_->setObjectName(QStringLiteral("LeftPanel"));
    Organiser& organiser = core_.organiser();
    categoryTree_ = new CategoryTreeView(organiser.categories());
    categoryTree_->setObjectName(QStringLiteral("tvCategory"));
    history_ = new HistoryPanel(organiser.history());
    history_->setObjectName(QStringLiteral("HistoryPanel"));
    categoryPanel_ = captioned(tr("Categories"), tr("Close Category tree"), categoryTree_,
                               actions_->viewCategoryTree);
    historyPanel_ =
        captioned(tr("History"), tr("Close History panel"), history_, actions_->viewHistory);
    leftPanel_->addWidget(categoryPanel_);
    leftPanel_->addWidget(historyPanel_);
    // The tree is filled from the organiser's category list once here.
    categoryTree_->refresh();
    return leftPanel_;
}

QWidget* MainWindow::buildBottomPane() {
    bottomPane_ = new QSplitter(Qt::Horizontal, this);
    bottomPane_->setObjectName(QStringLiteral("BottomPanel"));
    tabs_ = new QTabWidget(bottomPane_);
    tabs_->setObjectName(QStringLiteral("PageControl"));
    tabs_->setDocumentMode(true);

    infoView_ = new QTreeWidget(tabs_);
    infoView_->setObjectName(QStringLiteral("InfoView"));
    infoView_->setColumnCount(2);
    infoView_->setHeaderHidden(true);
    infoView_->setRootIsDecorated(false);
    infoView_->setAlternatingRowColors(true);
    // The caption column fits its texts, and the value column gets the rest of the width.
    infoView_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    mapPage_ = new QWidget(tabs_);
    mapPage_->setObjectName(QStringLiteral("tsDownloadMap"));
    map_ = new DownloadMapView(mapPage_);
    legend_ = new MapLegend(*map_, mapPage_);
    auto* mapLayout = new QHBoxLayout(mapPage_);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    mapLayout->addWidget(map_, 1);
    mapLayout->addWidget(legend_);

    progressView_ = new QTreeWidget(tabs_);
    progressView_->setObjectName(QStringLiteral("ProgressView"));
    progressView_->setColumnCount(2);
    progressView_->setHeaderLabels({tr("Connection"), tr("Status")});
    progressView_->setRootIsDecorated(false);
    // A right click shows the two actions added below, and both act on the row that is current
    // when the click happens.
    progressView_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* restart = new QAction(tr("Restart"), progressView_);
    auto* stop = new QAction(tr("Stop"), progressView_);
    progressView_->addAction(restart);
    progressView_->addAction(stop);
    // The connection's name from column 0 goes to the job's controller. Nothing happens without a
    // current job, without a row, or when controllerIfAny gives none.
    connect(restart, &QAction::triggered, this, [this] {
        TDClass* job = currentJob();
        QTreeWidgetItem* row = progressView_->currentItem();
        if (job && row && job->controllerIfAny()) job->controller().RestartConnection(row->text(0));
    });
    // This lowers the whole job's connection count by one rather than acting on the chosen row,
    // and the count never goes below 1: 4 connections become 3, and 1 stays 1.
    connect(stop, &QAction::triggered, this, [this] {
        TDClass* job = currentJob();
        QTreeWidgetItem* row = progressView_->currentItem();
        if (job && row && job->controllerIfAny())
            job->controller().SetThreadsNumber(
                std::max(1, static_cast<int>(job->controllerIfAny()->connections().size()) - 1));
    });

    log_ = new LogView(tabs_);
    // A message from the log view is shown as a plain information box through ask, with the
    // product name as its caption.
    connect(log_, &LogView::message, this, [this](const QString& text) {
        BoxRequest r;
        r.text = text;
        r.caption = Identity::productName();
        r.icon = BoxRequest::Icon::kInformation;
        r.buttons = BoxRequest::Buttons::kOk;
        ask(r);
    });

    tabs_->addTab(infoView_, tr("Info View"));
    tabs_->addTab(mapPage_, tr("Download Map"));
    tabs_->addTab(progressView_, tr("Progress View"));
    tabs_->addTab(log_, tr("Log View"));
    // The map is redrawn as soon as its tab is shown, because everySecond refreshes it only for a
    // running job.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] {
        if (tabs_->currentWidget() == mapPage_) map_->refresh();
    });

    // The speed monitor sits right of the tabs. Only the tabs stretch, and the monitor starts at a
    // scaled 230 pixels.
    speed_ = new SpeedMonitor(bottomPane_);
    bottomPane_->addWidget(tabs_);
    bottomPane_->addWidget(speed_);
    bottomPane_->setStretchFactor(0, 1);
    bottomPane_->setSizes({1000, scaled(this, 230)});
    return bottomPane_;
}

// Each menu holds shared MainActions objects, so a command's enabled and checked state, set in
// updateCommands, is the same in the menu, the toolbars, the tray and the context menus.
void MainWindow::buildMenus() {
    MainActions& a = *actions_;
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("mFile"));
    file->addAction(a.newDownload);
    QMenu* import = file->addMenu(tr("&Import"));
    import->addAction(a.importIncomplete);
    import->addAction(a.importUrls);
    QMenu* exportMenu = file->addMenu(tr("&Export"));
    exportMenu->setObjectName(QStringLiteral("mExport"));
    exportMenu->addAction(a.exportHistory);
    file->addSeparator();
    file->addAction(a.exit);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("mEdit"));
    edit->addActions({a.copy, a.cut, a.paste});
    edit->addSeparator();
    edit->addActions({a.selectAll, a.find, a.findNext});

    QMenu* view = menuBar()->addMenu(tr("&View"));
    view->setObjectName(QStringLiteral("mView"));
    view->addActions({a.viewCategoryTree, a.viewHistory});
    view->addSeparator();
    view->addActions(
        {a.viewInfo, a.viewMap, a.viewProgress, a.viewLog, a.viewLegend, a.viewSpeedMonitor});
    view->addSeparator();
    view->addActions({a.viewToolbar, a.viewTextLabels, a.viewGrayButtons, a.customizeToolbar});
    view->addSeparator();
    view->addActions({a.viewStatusBar, a.viewGridLines, a.columns, a.rebuildList});

    QMenu* download = menuBar()->addMenu(tr("&Download"));
    download->setObjectName(QStringLiteral("mDownload"));
    download->addActions({a.properties, a.deleteJobs});
    download->addSeparator();
    download->addActions({a.start, a.stop, a.restart, a.startAll, a.stopAll});
    download->addSeparator();
    QMenu* priority = download->addMenu(tr("P&riority"));
    priority->setObjectName(QStringLiteral("mPriority"));
    // The menu lists priority[4] first. Since byPriority in connectCommands maps index 0 to
    // kDoNotLoad and index 4 to kHigh, the highest priority is on top.
    for (int i = 4; i >= 0; --i)
        priority->addAction(a.priority[i]);
    QMenu* queue = download->addMenu(tr("&Queue"));
    queue->setObjectName(QStringLiteral("mQueue"));
    queue->addActions({a.increasePosition, a.decreasePosition, a.setNormal, a.setPaused});
    QMenu* rename = download->addMenu(tr("&Rename"));
    rename->addActions({a.fromComment, a.defaultName});
    QMenu* speed = download->addMenu(tr("&Speed"));
    // The speed modes are listed from 3 down to 0, matching the tray's speed menu.
    for (int i = 3; i >= 0; --i)
        speed->addAction(a.speed[i]);
    download->addSeparator();
    download->addActions({a.openFile, a.exploreDirectory, a.preview});
    download->addSeparator();
    download->addActions({a.addToSiteManager, a.logMessages});

    QMenu* tools = menuBar()->addMenu(tr("&Tools"));
    tools->setObjectName(QStringLiteral("mTools"));
    // The check marks of the two monitor actions are brought up to date just before the menu
    // opens.
    connect(tools, &QMenu::aboutToShow, this, &MainWindow::syncMonitorChecks);
    tools->addActions({a.monitorClipboard, a.monitorBrowser});
    tools->addSeparator();
    QMenu* hang = tools->addMenu(tr("&Hangup"));
    hang->addActions({a.hangUp[0], a.hangUp[1], a.hangUp[2]});
    QMenu* shut = tools->addMenu(tr("Sh&utdown"));
    shut->addActions({a.shutDown[0], a.shutDown[1], a.shutDown[2]});
    tools->addSeparator();
    tools->addAction(a.siteManager);
    // The language menu is built from the folders found under the settings' data folder.
    languages_ = new LanguageMenu(LanguageCatalogue::folders(CurrentSettings()->DataFolder), tools);
    tools->addMenu(languages_);
    tools->addSeparator();
    tools->addActions({a.defaultProperties, a.options});

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("mHelp"));
    help->addActions({a.contents, a.about});
}

void MainWindow::buildToolbars() {
    mainBar_ = addToolBar(tr("Main toolbar"));
    mainBar_->setObjectName(QStringLiteral("Bar0"));
    queueBar_ = addToolBar(tr("Queue toolbar"));
    queueBar_->setObjectName(QStringLiteral("Bar1"));
    // Both bars share the same movability and context-menu setup; fillToolbar below fills in their
    // buttons.
    for (QToolBar* bar : {mainBar_, queueBar_}) {
        bar->setMovable(true);
        bar->setContextMenuPolicy(Qt::ActionsContextMenu);
        bar->addAction(actions_->customizeToolbar);
    }
    // These defaults are what a bar shows when restoreLayout finds no saved button list.
    fillToolbar(mainBar_, MainActions::defaultMainBar());
    fillToolbar(queueBar_, MainActions::defaultQueueBar());
}

void MainWindow::fillToolbar(QToolBar* bar, const QStringList& names) {
    // An empty name becomes a separator, and a name that byName does not know is skipped, so a
    // saved list with unknown entries still loads. For example, "a,,b" gives a, a separator, then
    // b. Gray buttons are applied after every refill.
    bar->clear();
    for (const QString& name : names) {
        if (name.isEmpty()) {
            bar->addSeparator();
        } else if (QAction* action = actions_->byName(name)) {
            bar->addAction(action);
        }
    }
    GrayButtons::apply(bar, CurrentSettings()->ViewGrayButtons);
}

void MainWindow::buildStatusBar() {
    // Five panels: messages, then the counts of Part of the queue.
    for (int i = 0; i < 5; ++i) {
        // Panel 0 holds messages and stretches in the left area. The other four are permanent
        // widgets on the right, so they keep their place when temporary status messages appear.
        auto* panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        // The Part's widths, wide enough for their texts at this font.
        const int text = fontMetrics().horizontalAdvance(MessageFill(310).s("9999").text()) +
                         fontMetrics().averageCharWidth() * 2;
        // Panel 0 is at least 300 scaled pixels. Each other panel takes the larger of 70 scaled
        // pixels and the width of message 310 filled with "9999" plus two average characters.
        panel->setMinimumWidth(i == 0 ? scaled(this, 300) : std::max(scaled(this, 70), text));
        if (i == 0)
            statusBar()->addWidget(panel, 1);
        else
            statusBar()->addPermanentWidget(panel);
        panels_.append(panel);
    }
}

QLabel* MainWindow::statusPanel(int i) const {
    // QList::value gives a null pointer for an index out of range rather than failing.
    return panels_.value(i);
}

void MainWindow::buildTray() {
    trayMenu_ = new QMenu(this);
    trayMenu_->setObjectName(QStringLiteral("pmTray"));
    // This entry's text is set again each time the menu opens, so it always matches whether the
    // window is showing.
    QAction* show = trayMenu_->addAction(Msg(16));
    connect(show, &QAction::triggered, this, &MainWindow::trayClick);
    trayDropBox_ = trayMenu_->addAction(tr("&Drop Box"));
    trayDropBox_->setObjectName(QStringLiteral("pmiDropBox"));
    trayDropBox_->setCheckable(true);
    // The drop box entry starts checkable and disabled; feedDropBox, called every second, is the
    // only other place that deals with it.
    trayDropBox_->setEnabled(false);
    QMenu* speed = trayMenu_->addMenu(tr("&Speed"));
    for (int i = 3; i >= 0; --i)
        speed->addAction(actions_->speed[i]);
    QMenu* download = trayMenu_->addMenu(tr("Do&wnload"));
    download->addAction(actions_->startAll);
    QAction* stopAll = download->addAction(tr("Stop Download &All"));
    // The tray's own stop-all, add and paste entries just trigger the main actions, so each
    // command is handled by one handler.
    connect(stopAll, &QAction::triggered, actions_->stopAll, &QAction::trigger);
    QAction* add = trayMenu_->addAction(tr("Add &new Project"));
    connect(add, &QAction::triggered, actions_->newDownload, &QAction::trigger);
    QAction* paste = trayMenu_->addAction(tr("&Paste from Clipboard"));
    connect(paste, &QAction::triggered, actions_->paste, &QAction::trigger);
    trayMenu_->addSeparator();
    trayMenu_->addAction(actions_->monitorClipboard);
    trayMenu_->addAction(actions_->monitorBrowser);
    trayMenu_->addSeparator();
    trayMenu_->addAction(actions_->options);
    QAction* about = trayMenu_->addAction(tr("&About.."));
    connect(about, &QAction::triggered, this, &MainWindow::showAbout);
    trayMenu_->addAction(actions_->exit);
    // Each opening sets the show entry's text from the window's visibility and brings the monitor
    // checks up to date.
    connect(trayMenu_, &QMenu::aboutToShow, this, [this, show] {
        show->setText(isVisible() && !isMinimized() ? Msg(30) : Msg(16));
        syncMonitorChecks();
    });

    tray_ = new TrayIcon(trayMenu_, this);
    // The notifier shows its notices as tray balloons.
    notifier_ = new DesktopNotifier(
        [this](const QString& title, const QString& text) { tray_->showBalloon(title, text); },
        this);
    // The notifier follows the same rule as openSelected: a path RiskyToOpen accepts is only shown
    // in its folder.
    connect(notifier_, &DesktopNotifier::openRequested, this, [](const QString& path) {
        if (RiskyToOpen(path))
            DesktopServices::showInFolder(path);
        else
            DesktopServices::openFile(path);
    });
    connect(notifier_, &DesktopNotifier::showInFolderRequested, this,
            [](const QString& path) { DesktopServices::showInFolder(path); });
    connect(tray_, &TrayIcon::clicked, this, &MainWindow::trayClick);
    connect(tray_, &TrayIcon::availabilityChanged, this, [this](bool available) {
        // A window hidden into a tray that went away must not stay unreachable.
        if (!available && isHidden() && !closed_) showMinimized();
    });
}

// --- Commands -----------------------------------------------------------------------------

void MainWindow::connectCommands() {
    MainActions& a = *actions_;
    // Keys of the list act only while the list has the focus (Enter and Delete mean other
    // things in the Log View's search and in text fields).
    for (QAction* action : {a.deleteJobs, a.openFile, a.selectAll, a.copy, a.cut}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The actions are added to the list so their shortcuts fire while the list or one of its
        // children has the focus.
        list_->addAction(action);
    }
    connect(a.newDownload, &QAction::triggered, this, &MainWindow::newDownload);
    connect(a.exit, &QAction::triggered, this, &MainWindow::requestExit);
    connect(a.deleteJobs, &QAction::triggered, this, &MainWindow::deleteSelected);
    connect(a.start, &QAction::triggered, this, &MainWindow::startSelected);
    connect(a.stop, &QAction::triggered, this, &MainWindow::stopSelected);
    connect(a.stopAll, &QAction::triggered, this, &MainWindow::stopAll);
    connect(a.restart, &QAction::triggered, this, &MainWindow::restartSelected);
    // Start all goes straight to the manager's startAllowed, not through the selection.
    connect(a.startAll, &QAction::triggered, this, [this] { core_.downloads().startAllowed(); });
    using Command = DownloadQueue::Command;
    // Index i both triggers byPriority[i] and, in updateCommands, is checked when the job's
    // DownloadPriority() equals i, so this order must follow the priority numbers.
    const Command byPriority[] = {Command::kDoNotLoad, Command::kLow, Command::kNormal,
                                  Command::kMedium, Command::kHigh};
    for (int i = 0; i < 5; ++i)
        connect(a.priority[i], &QAction::triggered, this,
                [this, command = byPriority[i]] { changePriority(command); });
    // Both pairs of increase and decrease actions send the same commands; they differ only in
    // their enable rules in updateCommands, where the position pair needs queue mode.
    const std::pair<QAction*, Command> steps[] = {
        {a.increase, Command::kIncrease},         {a.decrease, Command::kDecrease},
        {a.increasePosition, Command::kIncrease}, {a.decreasePosition, Command::kDecrease},
        {a.setNormal, Command::kSetNormal},       {a.setPaused, Command::kSetPaused}};
    for (const auto& [action, command] : steps)
        connect(action, &QAction::triggered, this,
                [this, command = command] { changePriority(command); });
    for (int mode = 0; mode < 4; ++mode)
        connect(a.speed[mode], &QAction::triggered, this,
                [this, mode] { core_.downloads().setSpeedMode(mode); });
    connect(a.openFile, &QAction::triggered, this, &MainWindow::openSelected);
    connect(a.exploreDirectory, &QAction::triggered, this, &MainWindow::exploreSelected);
    connect(a.preview, &QAction::triggered, this, &MainWindow::previewSelected);
    connect(a.logMessages, &QAction::triggered, this, &MainWindow::toggleLogMessages);
    connect(a.copy, &QAction::triggered, this, [this] { copySelected(false); });
    connect(a.cut, &QAction::triggered, this, [this] { copySelected(true); });
    connect(a.paste, &QAction::triggered, this, &MainWindow::paste);
    connect(a.importUrls, &QAction::triggered, this, &MainWindow::importUrls);
    connect(a.selectAll, &QAction::triggered, list_, &QTreeView::selectAll);
    // Find and find next serve the log view while it has the focus, and the job list otherwise.
    connect(a.find, &QAction::triggered, this, [this] {
        if (log_->hasFocus()) return log_->findFirst();
        findInList(false);
    });
    connect(a.findNext, &QAction::triggered, this, [this] {
        if (log_->hasFocus()) return log_->findNext();
        findInList(true);
    });
    connect(a.rebuildList, &QAction::triggered, model_, &JobListModel::rebuild);
    connect(a.customizeToolbar, &QAction::triggered, this, &MainWindow::customizeToolbar);
    connect(a.contents, &QAction::triggered, this, &MainWindow::showHelp);
    connect(a.about, &QAction::triggered, this, &MainWindow::showAbout);
    connect(a.monitorClipboard, &QAction::toggled, this,
            [](bool on) { publish([on](TDataRec& s) { s.Clipboard = on; }); });
    connect(a.monitorBrowser, &QAction::toggled, this,
            [](bool on) { publish([on](TDataRec& s) { s.IntegrationTemporaryOff = on; }); });

    // Each entry pairs a view action with a bool field of the settings record through a member
    // pointer, so one loop can load and wire all thirteen.
    const std::pair<QAction*, bool TDataRec::*> views[] = {
        {a.viewCategoryTree, &TDataRec::ViewCategoryTree},
        {a.viewHistory, &TDataRec::ViewHistory},
        {a.viewInfo, &TDataRec::ViewInfoView},
        {a.viewMap, &TDataRec::ViewDownloadMap},
        {a.viewProgress, &TDataRec::ViewProgressView},
        {a.viewLog, &TDataRec::ViewLogView},
        {a.viewLegend, &TDataRec::ViewLegend},
        {a.viewSpeedMonitor, &TDataRec::ViewSpeedMonitor},
        {a.viewToolbar, &TDataRec::ViewToolbar},
        {a.viewTextLabels, &TDataRec::ViewTextLabels},
        {a.viewGrayButtons, &TDataRec::ViewGrayButtons},
        {a.viewStatusBar, &TDataRec::ViewStatusBar},
        {a.viewGridLines, &TDataRec::ViewGridLines},
    };
    // Holding the snapshot keeps it alive when a toggle below publishes a new one.
    const std::shared_ptr<const TDataRec> settings = CurrentSettings();
    for (const auto& [action, flag] : views) {
        // The checked state is set before the connection is made, so loading the start values
        // publishes nothing.
        action->setChecked((*settings).*flag);
        connect(action, &QAction::toggled, this,
                [this, flag = flag](bool on) { setViewFlag(flag, on); });
    }
    // These two are already connected above, so setting them can republish, but only the same
    // value just read.
    a.monitorClipboard->setChecked(settings->Clipboard);
    a.monitorBrowser->setChecked(settings->IntegrationTemporaryOff);

    connect(list_, &QTreeView::customContextMenuRequested, this, &MainWindow::showListMenu);
    connect(list_->header(), &QHeaderView::customContextMenuRequested, this,
            &MainWindow::showHeaderMenu);
    connect(list_, &QTreeView::doubleClicked, this, &MainWindow::doubleClicked);
    // Both selection and current-row changes rerun selectionChanged; it compares with shownJob_,
    // so only a real change of job reloads the log and the progress view.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::selectionChanged);
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &MainWindow::selectionChanged);
    connect(speed_, &SpeedMonitor::averageToggled, this,
            [](bool on) { publish([on](TDataRec& s) { s.AverageSpeed = on; }); });
    // The monitor starts with the stored average setting.
    speed_->setAverage(settings->AverageSpeed);

    connect(a.options, &QAction::triggered, this, &MainWindow::showOptions);
    // Commands whose windows come with later parts of the program stay disabled: the
    // end-of-queue actions, the properties dialog, the import of an incomplete file, the
    // renaming.
    for (QAction* later :
         {a.properties, a.fromComment, a.defaultName, a.importIncomplete, a.defaultProperties,
          a.columns})
        later->setEnabled(false);
    // All three hang-up and shutdown entries start disabled.
    for (int i = 0; i < 3; ++i) {
        a.hangUp[i]->setEnabled(false);
        a.shutDown[i]->setEnabled(false);
    }
    // A stored speed mode out of range is clamped, so 7 checks speed[3] and -1 checks speed[0].
    a.speed[std::clamp(settings->SpeedMode, 0, 3)]->setChecked(true);
}

void MainWindow::connectCore() {
    DownloadManager& manager = core_.downloads();
    connectSounds();
    // A new job is watched for its end and becomes the only selected row.
    connect(&manager, &DownloadManager::jobListed, this, [this](TDClass* job) {
        watchJob(job);
        selectJob(job);
    });
    // Any job change may move it between categories; the info view and commands are refreshed only
    // for the current job.
    connect(&manager, &DownloadManager::jobChanged, this, [this](TDClass* job) {
        followCategory(job);
        if (job == currentJob()) {
            updateInfoView();
            updateCommands();
        }
    });
    connect(&manager, &DownloadManager::jobStarted, this, &MainWindow::followCategory);
    connect(&manager, &DownloadManager::jobStopped, this, &MainWindow::followCategory);
    connect(&manager, &DownloadManager::secondPassed, this, &MainWindow::everySecond);
    EventLog& log = manager.eventLog();
    connect(&log, &EventLog::lineAdded, this, &MainWindow::logLineAdded);
    connect(&log, &EventLog::connectionLineChanged, this, &MainWindow::connectionLineChanged);
    connect(&log, &EventLog::summaryChanged, this, [this](TDClass* job, const QString& text) {
        // The running summary goes to message panel 0 only while its job is the current one.
        if (job == currentJob()) panels_[0]->setText(text);
    });
    connect(&manager, &DownloadManager::statusPanelsChanged, this,
            &MainWindow::updateStatusPanels);
    connect(&manager, &DownloadManager::speedColumnClosed, this, [this, &manager] {
        // When a speed column closes, the graph takes the history's full column list again.
        speed_->graph()->setColumns(manager.speedHistory().columns());
    });
    connect(&manager, &DownloadManager::queueReordered, this, [this] {
        // A reordered queue can change every row's position and priority, so every row is marked
        // for repainting.
        model_->markAll();
        updateCommands();
    });
    // The queue scans the rows in the order the user sees them.
    manager.setShownOrder([this] {
        QList<TDClass*> shown;
        for (int row = 0; row < sorted_->rowCount(); ++row)
            if (TDClass* job = model_->jobAt(sorted_->mapToSource(sorted_->index(row, 0)).row()))
                shown << job;
        return shown;
    });
    // The jobs already listed are watched here; later ones are watched through jobListed.
    const TPrjItems& jobs = manager.jobs();
    for (int i = 0; i < jobs.Count(); ++i)
        watchJob(jobs.Get(i));
}

void MainWindow::watchJob(TDClass* job) {
    // After the core's own handler: completion has run by then.
    connect(job, &TDClass::OnStop, this, &MainWindow::runEnded, Qt::UniqueConnection);
}

// A finished or failed download is told to the desktop; one the user stopped is not.
void MainWindow::runEnded(TDClass* job) {
    // Once exiting_ is set, notices stop. A completed job gets a finished notice unless the user
    // stopped it; a job stopped by an error gets a failed notice unless it was deleted.
    if (exiting_) return;
    if (job->Completed && job->StatusKind != JobStatus::kUserStopped)
        notifier_->finished(job->FName, job->FFolder + job->FName);
    else if (job->StatusKind == JobStatus::kErrorStopped && !job->Deleted)
        notifier_->failed(job->FName, job->ErrorText);
}

// selectedRows are sorted by proxy index, so the jobs come in the order the user sees them, top to
// bottom. Rows with no job are skipped.
QList<TDClass*> MainWindow::selectedJobs() const {
    QList<TDClass*> jobs;
    QModelIndexList rows = list_->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end());
    for (const QModelIndex& row : rows)
        if (TDClass* job = model_->jobAt(sorted_->mapToSource(row).row())) jobs.append(job);
    return jobs;
}

// The current row wins when it is valid and selected; otherwise the first selected job in display
// order is used, and the result is null when nothing is selected.
TDClass* MainWindow::currentJob() const {
    const QModelIndex current = list_->currentIndex();
    if (!current.isValid() || !list_->selectionModel()->isRowSelected(current.row(), {}))
        return selectedJobs().value(0);
    return model_->jobAt(sorted_->mapToSource(current).row());
}

void MainWindow::selectJob(const TDClass* job) {
    // A job the model does not hold gives a negative row and changes nothing.
    const int row = model_->rowOf(job);
    if (row < 0) return;
    const QModelIndex index = sorted_->mapFromSource(model_->index(row, 0));
    // The job becomes the current row and the only selected one, and the list scrolls to it.
    list_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list_->scrollTo(index);
}

void MainWindow::selectionChanged() {
    TDClass* job = currentJob();
    // The map, the log and the progress view are reset and refilled only when the job really
    // changes. The info view and the commands are refreshed on every call, since selecting more
    // rows changes what the commands allow.
    if (job != shownJob_) {
        shownJob_ = job;
        map_->setJob(job);
        log_->setJob(job);
        progressView_->clear();
        if (job) {
            // What the event log kept of the job: its lines and its connections' status.
            const JobLog& kept = core_.downloads().eventLog().of(*job);
            QList<LogLines::Line> lines;
            lines.reserve(kept.lines().count());
            for (int i = 0; i < kept.lines().count(); ++i)
                lines.append({kept.lines().at(i).text, kept.lines().at(i).code});
            // The limit is applied before the lines are replaced, so a changed LogLimit setting
            // takes effect on the refill.
            log_->lines().setLimit(CurrentSettings()->LogLimit);
            log_->lines().replace(std::move(lines));
            for (const JobLog::ConnectionLine& line : kept.connectionLines())
                new QTreeWidgetItem(progressView_, {line.connection, line.text});
            // The event log's summary is preferred and the job's own status text is the fallback;
            // when both are empty, panel 0 keeps its text.
            const QString status = kept.summary().isEmpty() ? job->StatusText : kept.summary();
            if (!status.isEmpty()) panels_[0]->setText(status);
        }
    }
    updateInfoView();
    updateCommands();
}

void MainWindow::updateCommands() {
    MainActions& a = *actions_;
    const QList<TDClass*> selected = selectedJobs();
    // The start command needs at least one selected job that is not running, and stop needs at
    // least one that is.
    const bool any = !selected.isEmpty();
    TDClass* job = currentJob();
    const bool running = job && job->Running();
    a.deleteJobs->setEnabled(any);
    a.start->setEnabled(any && std::any_of(selected.begin(), selected.end(),
                                           [](TDClass* j) { return !j->Running(); }));
    a.stop->setEnabled(any && std::any_of(selected.begin(), selected.end(),
                                          [](TDClass* j) { return j->Running(); }));
    a.restart->setEnabled(job != nullptr);
    a.openFile->setEnabled(job && job->Completed);
    a.exploreDirectory->setEnabled(job != nullptr);
    a.addToSiteManager->setEnabled(job != nullptr);
    a.preview->setEnabled(job && job->BytesRead > 0 &&
                          PreviewCopy::allowed(job->FName, CurrentSettings()->PreviewAllowedFor));
    a.logMessages->setEnabled(job != nullptr);
    a.logMessages->setChecked(job && job->ViewMsg);
    a.copy->setEnabled(any);
    // Cut is barred only when the current job runs, because cutting goes on to delete the
    // selection.
    a.cut->setEnabled(any && !running);
    a.stopAll->setEnabled(core_.downloads().jobs().Count() > 0);
    for (QAction* command : {a.increase, a.decrease, a.setNormal, a.setPaused})
        command->setEnabled(any);
    // In queue mode the position commands are enabled and the priority commands disabled; outside
    // it the reverse. The priority of the current job stays checked either way.
    const bool queueMode = CurrentSettings()->UseDownloadQueue;
    a.increasePosition->setEnabled(any && queueMode);
    a.decreasePosition->setEnabled(any && queueMode);
    // In queue mode the order is the queue's: the priorities stay as they are.
    for (int value = 0; value < 5; ++value) {
        a.priority[value]->setEnabled(any && !queueMode);
        a.priority[value]->setChecked(job && job->DownloadPriority() == value);
    }
}

void MainWindow::updateInfoView() {
    const CategoryList& categories = core_.organiser().categories();
    QList<InfoRows::Row> rows;
    // A category node is used only while the tree has the focus; otherwise the current job is
    // used, or an empty set of rows when there is none.
    const TCategory* node = categoryTree_->hasFocus()
                                ? categoryTree_->categoryModel()->nodeAt(categoryTree_->currentIndex())
                                : nullptr;
    if (node) {
        // While the tree has the focus, the Info View tells about its node.
        for (const auto& [caption, value] : CategoryEditing::infoRows(categories, *node))
            rows.append({caption, value});
    } else if (const TDClass* job = currentJob()) {
        const TCategory* category = categories.FindByID(job->Category);
        rows = InfoRows::of(job, category ? category->CatName : QString());
    } else {
        rows = InfoRows::of(nullptr, {});
    }
    // Items are rebuilt only when the number of rows changes. For example, moving from a job to a
    // category node with a different row count clears the view, while another job with the same
    // rows keeps the items.
    if (infoView_->topLevelItemCount() != rows.size()) infoView_->clear();
    if (infoView_->topLevelItemCount() == 0)
        for (const InfoRows::Row& row : rows)
            new QTreeWidgetItem(infoView_, {row.caption, row.value});
    // Only texts that differ are set, so a refresh once a second with nothing changed touches no
    // item.
    for (int i = 0; i < rows.size(); ++i) {
        QTreeWidgetItem* item = infoView_->topLevelItem(i);
        if (item->text(0) != rows[i].caption) item->setText(0, rows[i].caption);
        if (item->text(1) != rows[i].value) item->setText(1, rows[i].value);
    }
}

void MainWindow::everySecond() {
    // Running rows are marked for repainting every second.
    model_->markRunning();
    updateInfoView();
    TDClass* job = currentJob();
    // The map is redrawn only for a running current job, while its tab is current and the page is
    // visible.
    if (job && job->Running() && tabs_->currentWidget() == mapPage_ && mapPage_->isVisible())
        map_->refresh();

    DownloadManager& manager = core_.downloads();
    const SpeedHistory& history = manager.speedHistory();
    speed_->setFigures(history.totalBytes(), history.currentSpeed(), history.averageSpeed());
    const int running = manager.CurrentActivity();
    // The tray's running state and hint follow the number of active downloads from
    // CurrentActivity.
    tray_->setRunning(running > 0);
    if (running > 0) tray_->setHint(manager.trayHint(tr("Current speed:")));
    // The task bar entry shows how far the running downloads of known size have got.
    qint64 have = 0, whole = 0;
    const TPrjItems& jobs = manager.jobs();
    for (int i = 0; i < jobs.Count(); ++i) {
        const TDClass* each = jobs.Get(i);
        // Jobs of unknown size are left out. Bytes read are capped at the length: job A at 50 of
        // 100 and job B at 300 of 200 give 250 of 300, about 0.83. With no sized job, -1 is
        // passed.
        if ((each->Running() || each->StatusKind == JobStatus::kRunning) && each->FileLength > 0) {
            have += std::min(each->BytesRead, each->FileLength);
            whole += each->FileLength;
        }
    }
    notifier_->setProgress(whole > 0 ? static_cast<double>(have) / static_cast<double>(whole) : -1,
                           running);
    // With no keep flags, all four count panels are refreshed.
    updateStatusPanels(0);
    feedDropBox();
}

void MainWindow::updateStatusPanels(int flags) {
    // The first count is of the downloads the current category shows.
    const StatusTexts::Panels texts = core_.downloads().statusPanels(sorted_->rowCount());
    // Each set flag keeps that panel's current text, so a caller can refresh some panels and leave
    // the others.
    if (!(flags & StatusTexts::kKeepProjects)) panels_[1]->setText(texts.projects);
    if (!(flags & StatusTexts::kKeepTotal)) panels_[2]->setText(texts.total);
    if (!(flags & StatusTexts::kKeepStarted)) panels_[3]->setText(texts.started);
    if (!(flags & StatusTexts::kKeepToBeStarted)) panels_[4]->setText(texts.toBeStarted);
}

// --- View ---------------------------------------------------------------------------------

void MainWindow::setViewFlag(bool TDataRec::*flag, bool on) {
    // The new value is published first, so applyView reads the snapshot that already holds it.
    publish([flag, on](TDataRec& s) { s.*flag = on; });
    applyView();
}

void MainWindow::applyView() {
    const std::shared_ptr<const TDataRec> s = CurrentSettings();
    categoryPanel_->setVisible(s->ViewCategoryTree);
    historyPanel_->setVisible(s->ViewHistory);
    // historyLoaded_ remembers the last state, so the history is loaded or dropped only when the
    // flag really changes, not on every applyView call.
    if (s->ViewHistory != historyLoaded_) {
        historyLoaded_ = s->ViewHistory;
        if (historyLoaded_)
            history_->showHistory();
        else
            history_->hideHistory();
    }
    // The left pane goes away when both of its panels are off.
    leftPanel_->setVisible(s->ViewCategoryTree || s->ViewHistory);

    // Each tab in the order of the form, shown or not; the active one stays when it can.
    QWidget* active = tabs_->currentWidget();
    const std::pair<QWidget*, bool> pages[] = {{infoView_, s->ViewInfoView},
                                               {mapPage_, s->ViewDownloadMap},
                                               {progressView_, s->ViewProgressView},
                                               {log_, s->ViewLogView}};
    for (int i = 0; i < 4; ++i)
        tabs_->setTabVisible(i, pages[i].second);
    // When the active tab gets hidden, the first visible tab in form order becomes current: with
    // the map active and then hidden, and the info view on, tab 0 is shown.
    if (active && !tabs_->isTabVisible(tabs_->indexOf(active))) {
        for (int i = 0; i < 4; ++i)
            if (pages[i].second) {
                tabs_->setCurrentIndex(i);
                break;
            }
    }
    const bool anyTab = s->ViewInfoView || s->ViewDownloadMap || s->ViewProgressView || s->ViewLogView;
    // With every tab off, the tab widget itself is hidden.
    tabs_->setVisible(anyTab);
    legend_->setVisible(s->ViewLegend);
    speed_->setVisible(s->ViewSpeedMonitor);
    // The bottom pane goes when it would be empty.
    bottomPane_->setVisible(anyTab || s->ViewSpeedMonitor);

    mainBar_->setVisible(s->ViewToolbar);
    queueBar_->setVisible(s->ViewToolbar);
    const Qt::ToolButtonStyle style =
        s->ViewTextLabels ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly;
    mainBar_->setToolButtonStyle(style);
    queueBar_->setToolButtonStyle(style);
    GrayButtons::apply(mainBar_, s->ViewGrayButtons);
    GrayButtons::apply(queueBar_, s->ViewGrayButtons);
    statusBar()->setVisible(s->ViewStatusBar);
    // Grid lines are drawn as a bottom border on each item; an empty style sheet removes them.
    list_->setStyleSheet(
        s->ViewGridLines
            ? QStringLiteral("QTreeView::item { border-bottom: 1px solid palette(midlight); }")
            : QString());
    // A selected row stays readable while the window is not the active one.
    QPalette listPalette = palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        listPalette.setColor(QPalette::Inactive, role, listPalette.color(QPalette::Active, role));
    list_->setPalette(listPalette);
    speed_->graph()->setColors(s->DiagramStartColor, s->DiagramFinalColor, s->DiagramMainColor,
                               s->DiagramShadowColor);
    // The delegate's queue mode and bar setting change how rows paint, so the viewport is
    // repainted below.
    delegate_->setQueueMode(s->UseDownloadQueue);
    delegate_->setHideBar(s->HidePercentProgress);
    list_->viewport()->update();
}

void MainWindow::restoreLayout() {
    WriteProgramLog(QStringLiteral("Show"));
    IniStore& file = core_.settings().file();
    // A missing or non-numeric value becomes 0, which fails every size test below, so nothing
    // saved means the defaults stay.
    auto size = [&](QStringView key) {
        return file.value(layoutGroup(), key).value_or(QString()).toInt();
    };
    const int width = size(u"Width");
    const int height = size(u"Height");
    // Sizes of 100 pixels or less are ignored.
    if (width > 100 && height > 100) resize(width, height);
    // Only where the window system lets a program place its windows.
    if (QGuiApplication::platformName() != QStringLiteral("wayland") &&
        file.value(layoutGroup(), u"Left").has_value())
        move(size(u"Left"), size(u"Top"));
    // The toolbar and dock layout is stored base64-encoded under Size&Pos/State.
    if (const std::optional<QString> state = file.value(u"Size&Pos", u"State"))
        restoreState(QByteArray::fromBase64(state->toLatin1()));
    for (QToolBar* bar : {mainBar_, queueBar_}) {
        // A saved comma list replaces the default buttons of that bar; empty entries become
        // separators in fillToolbar.
        if (const std::optional<QString> buttons = file.value(u"Size&Pos", bar->objectName()))
            fillToolbar(bar, buttons->split(QLatin1Char(',')));
    }
    // The header state holds the columns' order, widths and hidden sections.
    if (const std::optional<QString> columns = file.value(u"DFS1", u"State"))
        list_->header()->restoreState(QByteArray::fromBase64(columns->toLatin1()));
    // LeftHeightProp is the history panel's share in percent. A value of 30 with a 600-pixel pane
    // gives 420 to the tree and 180 to the history; heights under 200 are counted as 200.
    const int prop = size(u"LeftHeightProp");
    if (prop > 0 && prop < 100) {
        const int total = std::max(200, leftPanel_->height());
        leftPanel_->setSizes({total * (100 - prop) / 100, total * prop / 100});
    }
    // The saved Height, not the current one, sets the list's share. With a height of 620 and a
    // bottom of 200 the list gets 420, and never less than 100.
    if (const int bottom = size(u"Bottom.Height"); bottom > 20)
        mainSplitter_->setSizes({std::max(100, height - bottom), bottom});
    // The speed monitor's saved width is taken from the saved Width in the same way, leaving the
    // tabs at least 100 pixels.
    if (const int speeds = size(u"Speeds.Width"); speeds > 20)
        bottomPane_->setSizes({std::max(100, width - speeds), speeds});
    if (const int left = size(u"History.Width"); left > 20)
        outer_->setSizes({left, std::max(200, width - left)});
    // The active tab is found by its object name, so renaming a page's object name loses the saved
    // choice.
    const QString active = core_.settings().ReadSetting(u"ActiveTab");
    for (int i = 0; !active.isEmpty() && i < tabs_->count(); ++i)
        if (tabs_->widget(i)->objectName() == active) tabs_->setCurrentIndex(i);
    const int state =
        file.value(layoutGroup(), u"WindowState").value_or(QStringLiteral("0")).toInt();
    // Only a maximised window is restored; a saved minimised state (1) starts as normal.
    if (state == 2) setWindowState(windowState() | Qt::WindowMaximized);
    WriteProgramLog(QStringLiteral("Showed"));
}

void MainWindow::saveLayout() {
    SettingsStore& store = core_.settings();
    IniStore& file = store.file();
    // normalGeometry keeps the restored size of a maximised window, so a later start doesn't open
    // at full-screen size; geometry is the fallback when it is invalid.
    const QRect frame = normalGeometry().isValid() ? normalGeometry() : geometry();
    auto put = [&](QStringView key, int value) {
        file.setValue(layoutGroup(), key, QString::number(value));
    };
    put(u"Left", frame.x());
    put(u"Top", frame.y());
    put(u"Width", frame.width());
    put(u"Height", frame.height());
    // The codes 2, 1 and 0 match what restoreLayout reads back, where only 2 is acted on.
    put(u"WindowState", isMaximized() ? 2 : isMinimized() ? 1 : 0);
    const QList<int> left = leftPanel_->sizes();
    const int leftTotal = left.value(0) + left.value(1);
    // The share is saved only while the history panel is visible: 420 and 180 give 180 * 100 / 600
    // = 30.
    if (leftTotal > 0 && historyPanel_->isVisible())
        put(u"LeftHeightProp", left.value(1) * 100 / leftTotal);
    // A hidden pane saves nothing, so its last stored size is kept for when it comes back.
    if (bottomPane_->isVisible()) put(u"Bottom.Height", mainSplitter_->sizes().value(1));
    if (speed_->isVisible()) put(u"Speeds.Width", bottomPane_->sizes().value(1));
    if (leftPanel_->isVisible()) put(u"History.Width", outer_->sizes().value(0));
    file.setValue(u"Size&Pos", u"State", QString::fromLatin1(saveState().toBase64()));
    // Each bar is saved as a comma list of action object names, separators as empty entries,
    // without the customise action. fillToolbar reads this back through byName.
    for (QToolBar* bar : {mainBar_, queueBar_}) {
        QStringList names;
        for (QAction* action : bar->actions())
            if (action != actions_->customizeToolbar)
                names << (action->isSeparator() ? QString() : action->objectName());
        file.setValue(u"Size&Pos", bar->objectName(), names.join(QLatin1Char(',')));
    }
    file.setValue(u"DFS1", u"State", QString::fromLatin1(list_->header()->saveState().toBase64()));
    QWidget* active = tabs_->currentWidget();
    store.WriteSetting(u"ActiveTab", active->objectName());
}

void MainWindow::customizeToolbar() {
    // When the sender's parent is a toolbar, that bar is edited; otherwise the main bar is.
    QToolBar* bar = qobject_cast<QToolBar*>(sender() ? sender()->parent() : nullptr);
    if (!bar) bar = mainBar_;
    QStringList current;
    for (QAction* action : bar->actions())
        if (action != actions_->customizeToolbar)
            current << (action->isSeparator() ? QString() : action->objectName());
    // The editor gets the bar's current names and its own defaults. It is opened window-modal
    // through open(), and it is deleted when closed.
    auto* editor = new ToolbarEditor(
        *actions_, current,
        bar == queueBar_ ? MainActions::defaultQueueBar() : MainActions::defaultMainBar(), this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    connect(editor, &QDialog::accepted, this, [this, editor, bar] {
        // After the bar is refilled, the customise action is added back at the end, since
        // fillToolbar clears every action.
        fillToolbar(bar, editor->buttons());
        bar->addAction(actions_->customizeToolbar);
    });
    editor->open();
}

void MainWindow::showListMenu(const QPoint& at) {
    MainActions& a = *actions_;
    // The menu deletes itself on close, so each right click builds a fresh one from the shared
    // actions, with their current enabled states.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("pmProjects"));
    menu->addActions({a.start, a.stop, a.restart});
    menu->addSeparator();
    menu->addActions({a.openFile, a.exploreDirectory, a.preview});
    menu->addSeparator();
    menu->addActions({a.copy, a.cut, a.paste});
    menu->addSeparator();
    menu->addActions({a.deleteJobs, a.logMessages, a.properties});
    menu->popup(list_->viewport()->mapToGlobal(at));
}

void MainWindow::showHeaderMenu(const QPoint& at) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Every column but the state column can be shown or hidden here.
    QHeaderView* header = list_->header();
    // Column 0 never appears here, so it can't be hidden from this menu.
    for (int column = 1; column < JobListModel::kColumnCount; ++column) {
        QAction* item = menu->addAction(JobListModel::caption(column));
        item->setCheckable(true);
        item->setChecked(!header->isSectionHidden(column));
        // The header is the connection's context, so the lambda can't outlive it.
        connect(item, &QAction::toggled, header,
                [header, column](bool on) { header->setSectionHidden(column, !on); });
    }
    menu->addSeparator();
    menu->addAction(actions_->columns);
    menu->popup(header->mapToGlobal(at));
}

// --- Commands -----------------------------------------------------------------------------

void MainWindow::ask(BoxRequest request) {
    // An empty caption becomes the product name, and item numbers of 0 or less skip all
    // remembering.
    if (request.caption.isEmpty()) request.caption = Identity::productName();
    if (request.item > 0) {
        // A remembered answer never shows a window.
        if (const std::optional<bool> known = Confirmations::remembered(request.item)) {
            if (request.answered)
                request.answered(*known ? BoxRequest::kYes : BoxRequest::kNo, false);
            return;
        }
        const auto settings = CurrentSettings();
        // The check box text is the item's configured string without its first character; a
        // timeout of 0 takes the configured one.
        request.rememberable = settings->cnfArrayItem.at(static_cast<size_t>(request.item)).mid(1);
        if (request.timeout == 0) request.timeout = settings->cnfTimeOut;
        auto answered = std::move(request.answered);
        const int item = request.item;
        // The caller's callback is wrapped, so a ticked remember box stores the answer before the
        // caller sees it.
        request.answered = [answered, item](int answer, bool remember) {
            if (remember) Confirmations::remember(item, answer == BoxRequest::kYes);
            if (answered) answered(answer, remember);
        };
    }
    boxes_->ask(std::move(request));
}

void MainWindow::newDownload() {
    // Until the properties dialog: the address alone, added through the add routine.
    auto* dialog = new QInputDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("dlgNewAddress"));
    dialog->setWindowTitle(tr("New download"));
    dialog->setLabelText(Msg(75));
    QString proposed = QStringLiteral("http://");
    const QString clip = QApplication::clipboard()->text().trimmed();
    // A single line of clipboard text containing "://" is proposed as the address; anything else
    // leaves the plain http prefix.
    if (clip.contains(QStringLiteral("://")) && !clip.contains(QLatin1Char('\n'))) proposed = clip;
    dialog->setTextValue(proposed);
    // The dialog is made about 70 average characters wide.
    dialog->resize(fontMetrics().averageCharWidth() * 70, dialog->sizeHint().height());
    connect(dialog, &QInputDialog::textValueSelected, this, [this](const QString& address) {
        // The trimmed address goes to the hand-off receiver with empty extra arguments.
        core_.handOff().InterpretArgument(address.trimmed(), {}, {});
    });
    dialog->open();
}

void MainWindow::deleteSelected() {
    const QList<TDClass*> jobs = selectedJobs();
    if (jobs.isEmpty()) return;
    WriteProgramLog(QStringLiteral("Delete begin"));
    // The Shift key, read when the command runs, is passed to kindOf and can change what kind of
    // removal is chosen.
    const bool shift = QApplication::keyboardModifiers() & Qt::ShiftModifier;
    QList<const TDClass*> selected(jobs.begin(), jobs.end());
    const JobRemoval::Kind kind = JobRemoval::kindOf(selected, shift);
    const JobRemoval::Question question =
        JobRemoval::question(kind, selected, CurrentSettings()->Clear);
    // The jobs are held through QPointer, so any job destroyed while the question is open is
    // skipped.
    QList<QPointer<TDClass>> targets(jobs.begin(), jobs.end());
    auto carryOut = [this, targets, kind] {
        DownloadManager& manager = core_.downloads();
        // A snapshot of every listed job is handed to filesOf together with the job being removed.
        QList<const TDClass*> listed;
        for (int i = 0; i < manager.jobs().Count(); ++i)
            listed.append(manager.jobs().Get(i));
        for (const QPointer<TDClass>& job : targets) {
            if (!job) continue;
            // Moving to the trash only hands the job to the manager; no files are touched.
            if (kind == JobRemoval::Kind::kToTrash) {
                manager.moveToTrash(job);
                continue;
            }
            const JobRemoval::Files files = JobRemoval::filesOf(*job, kind, listed);
            // File deletion failures are only logged, and the job is removed anyway.
            for (const QString& failure : JobRemoval::deleteFiles(files.paths))
                WriteProgramLog(QStringLiteral("Delete index file error - ") + failure);
            manager.removeForGood(job);
        }
        // When the filtered list ends up empty, selectionChanged is run here so the views drop the
        // removed jobs.
        if (sorted_->rowCount() == 0) selectionChanged();
        WriteProgramLog(QStringLiteral("Delete end"));
    };
    // No question text means no confirmation is needed.
    if (question.text.isEmpty()) return carryOut();
    BoxRequest request;
    request.text = question.text;
    request.item = question.item;
    // No is the default answer; removal with files gets the warning icon.
    request.defaultNo = true;
    request.icon = kind == JobRemoval::Kind::kWithFiles ? BoxRequest::Icon::kWarning
                                                        : BoxRequest::Icon::kQuestion;
    request.answered = [carryOut](int answer, bool) {
        if (answer == BoxRequest::kYes) carryOut();
    };
    ask(std::move(request));
}

void MainWindow::startSelected() {
    // Commands are refreshed at once, without waiting for the job signals.
    core_.downloads().startSelected(selectedJobs());
    updateCommands();
}

void MainWindow::stopSelected() {
    core_.downloads().stopSelected(selectedJobs());
    updateCommands();
}

void MainWindow::stopAll() {
    core_.downloads().StopAll();
}

void MainWindow::changePriority(DownloadQueue::Command command) {
    // Ctrl with + or - on the number pad goes all the way.
    const bool ctrl = QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
    core_.downloads().ChangePriority(selectedJobs(), command, ctrl);
    // A priority change can move many rows, so all of them are marked for repainting.
    model_->markAll();
    updateCommands();
}

void MainWindow::restartSelected() {
    QPointer<TDClass> job = currentJob();
    if (!job) return;
    // Each stage rechecks the QPointer, because the job can be deleted while a question or a stop
    // is pending.
    auto restart = [this, job] {
        if (!job) return;
        auto begin = [this, job] {
            if (!job) return;
            QList<const TDClass*> listed;
            const TPrjItems& jobs = core_.downloads().jobs();
            for (int i = 0; i < jobs.Count(); ++i)
                listed.append(jobs.Get(i));
            // Failures to delete the restart files are logged, and the restart goes on.
            for (const QString& failure :
                 JobRemoval::deleteFiles(JobRemoval::restartFiles(*job, listed)))
                WriteProgramLog(QStringLiteral("Restart: ") + failure);
            JobRemoval::resetProgress(*job);
            map_->setJob(job);
            // jobChanged is emitted after the reset so the list and the info view show the cleared
            // progress before the job starts.
            emit core_.downloads().jobChanged(job);
            job->StatusKind = JobStatus::kIdle;
            job->Start();
        };
        if (!job->Running()) return begin();
        // A running job is stopped first; begin runs on its next OnStop, and the single-shot link
        // is removed after that, so later stops don't restart it.
        connect(job, &TDClass::OnStop, this, begin, Qt::SingleShotConnection);
        job->StopByUser();
    };
    const JobRemoval::Question question = JobRemoval::restartQuestion(*job);
    if (question.text.isEmpty()) return restart();
    BoxRequest request;
    request.text = question.text;
    request.item = question.item;
    request.icon = BoxRequest::Icon::kWarning;
    request.answered = [restart](int answer, bool) {
        if (answer == BoxRequest::kYes) restart();
    };
    ask(std::move(request));
}

void MainWindow::openSelected() {
    TDClass* job = currentJob();
    if (!job || !job->Completed) return;
    const QString path = job->FFolder + job->FName;
    // Scripts, launchers and programs are shown, never started from here.
    if (RiskyToOpen(path)) {
        DesktopServices::showInFolder(path);
        return;
    }
    DesktopServices::openFile(path);
}

void MainWindow::exploreSelected() {
    TDClass* job = currentJob();
    if (!job) return;
    // Both the final path and the job's work file path are passed to showInFolder.
    DesktopServices::showInFolder(job->FFolder + job->FName, job->WorkFilePath());
}

void MainWindow::previewSelected() {
    TDClass* job = currentJob();
    if (!job || !PreviewCopy::allowed(job->FName, CurrentSettings()->PreviewAllowedFor)) return;
    QString error;
    // The preview copy goes into the preview folder; an empty result means failure, and the error
    // text is shown.
    const QString copy = PreviewCopy::make(*job, PreviewCopy::folder(), &error);
    if (copy.isEmpty()) {
        BoxRequest request;
        request.text = error;
        request.icon = BoxRequest::Icon::kError;
        request.buttons = BoxRequest::Buttons::kOk;
        ask(std::move(request));
        return;
    }
    // A copy that RiskyToOpen flags is made but never opened. finishExit removes every copy.
    if (RiskyToOpen(copy)) return;
    DesktopServices::openFile(copy);
}

void MainWindow::toggleLogMessages() {
    for (TDClass* job : selectedJobs()) {
        // Each selected job flips on its own, so a mixed selection stays mixed.
        job->ViewMsg = !job->ViewMsg;
        if (job->ViewMsg && job->LogThreads.isEmpty())
            job->LogThreads = QString(job->Threads + 1, QLatin1Char('1'));
    }
    updateCommands();
}

void MainWindow::copySelected(bool cut) {
    const QList<TDClass*> jobs = selectedJobs();
    if (jobs.isEmpty()) return;
    // The job-transfer form: the record of each download, never its password.
    TAnStream stream(TAnStream::Mode::kAppend);
    // Every selected job is written into one text in display order.
    for (TDClass* job : jobs)
        stream.WriteObject(*job);
    QApplication::clipboard()->setText(QString::fromUtf8(stream.Text()));
    // A cut is a copy followed by the normal delete, including its confirmation.
    if (cut) deleteSelected();
}

void MainWindow::paste() {
    const QString text = QApplication::clipboard()->text();
    // Text that is empty after trimming is ignored.
    if (text.trimmed().isEmpty()) return;
    // Text in the job-transfer form becomes jobs; any other text goes to the text taker.
    if (PastedJobs::IsJobText(text)) return pasteJobs(text);
    // Any other text is scanned for its links, whatever their type.
    core_.textTaker().AddFromText(text, {});
}

void MainWindow::pasteJobs(const QString& text) {
    DownloadManager& downloads = core_.downloads();
    QList<const TDClass*> listed;
    for (int i = 0; i < downloads.jobs().Count(); ++i)
        listed << downloads.jobs().Get(i);
    // The categories' folders join the default one when categories exist.
    const PastedJobs::Folders folders{.defaultFolder = CurrentSettings()->DefFolder, .known = {}};
    // Jobs are made through the manager's createJob; the last callback discards a job that is not
    // kept, with deleteLater.
    const auto pasted = PastedJobs::Read(
        text, folders, listed, [&downloads] { return downloads.createJob(); },
        [](TDClass* job) { job->deleteLater(); });
    for (const PastedJobs::Pasted& each : pasted)
        core_.adder().listNew(each.job, each.mayStart);
    // The last pasted job is selected and scrolled to.
    if (!pasted.empty()) selectJob(pasted.back().job);
}

void MainWindow::findInList(bool next) {
    auto search = [this](const QString& text, int from) {
        findText_ = text;
        // The search walks the proxy rows in display order and looks at the address, comment, file
        // name and folder, ignoring case.
        for (int row = std::max(from, 0); row < sorted_->rowCount(); ++row) {
            const TDClass* job = model_->jobAt(sorted_->mapToSource(sorted_->index(row, 0)).row());
            if (!job) continue;
            for (const QString& field : {job->URL(), job->Comment, job->FName, job->FFolder}) {
                if (!field.contains(text, Qt::CaseInsensitive)) continue;
                // The found row is kept, so find next carries on from the row after it.
                lastFindRow_ = row;
                selectJob(job);
                return;
            }
        }
        // A failed search resets the row to -1, so the next find next starts again from row 0. The
        // search never wraps around.
        lastFindRow_ = -1;
        BoxRequest request;
        request.text = MessageFill(27).s(text).text();
        request.icon = BoxRequest::Icon::kInformation;
        request.buttons = BoxRequest::Buttons::kOk;
        ask(std::move(request));
    };
    // Find next with a stored text searches at once from the row after the last hit: a hit at row
    // 4 makes the next search start at 5.
    if (next && !findText_.isEmpty()) return search(findText_, lastFindRow_ + 1);
    auto* dialog = new QInputDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("dlgFind"));
    dialog->setWindowTitle(Msg(66));
    dialog->setLabelText(Msg(26));
    dialog->setTextValue(findText_);
    // The dialog's search starts at the current row, or at 0 when there is none, and is prefilled
    // with the last text.
    const int from = std::max(0, list_->currentIndex().row());
    connect(dialog, &QInputDialog::textValueSelected, this,
            [search, from](const QString& text) { search(text, from); });
    dialog->open();
}

void MainWindow::doubleClicked() {
    TDClass* job = currentJob();
    if (!job) return;
    // A setting of 1 opens the file, and 2 starts or stops the job depending on whether it runs.
    // Anything else triggers properties, which connectCommands disables, so nothing happens while
    // it stays disabled.
    switch (CurrentSettings()->DblClickAction) {
        case 1:
            return openSelected();
        case 2:
            return job->Running() ? stopSelected() : startSelected();
        default:
            if (actions_->properties->isEnabled()) actions_->properties->trigger();
    }
}

void MainWindow::showHelp() {
    const QString installed = QApplication::applicationDirPath() +
                              QStringLiteral("/../share/doc/vantrel/help/index.html");
    // The help page next to the installed program is preferred; the system-wide page is the
    // fallback.
    const QString page = QFileInfo::exists(installed)
                             ? installed
                             : QStringLiteral("/usr/share/doc/vantrel/help/index.html");
    // cleanPath resolves the ".." in the installed path before it becomes a file URL.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::cleanPath(page)));
}

void MainWindow::showAbout() {
    BoxRequest request;
    request.caption = tr("About Vantrel");
    // The text is rich text with the name and version in bold. The box has no item number, so its
    // answer is never remembered.
    request.text = QStringLiteral("<b>%1 %2</b><br><br>%3")
                       .arg(Identity::productName(), Identity::fullVersion(),
                            tr("A download manager: several connections per file, resume after "
                               "a stop or a crash, a queue with priorities and schedules."));
    request.icon = BoxRequest::Icon::kInformation;
    request.buttons = BoxRequest::Buttons::kOk;
    ask(std::move(request));
}

// The selected download's connection lines feed the Progress View and the Log View.
void MainWindow::logLineAdded(TDClass* job) {
    // Only the current job's newest kept line is appended; the limit is applied again on each
    // line, so a changed LogLimit takes effect at once.
    if (job != currentJob()) return;
    const TLogStrings& kept = core_.downloads().eventLog().of(*job).lines();
    if (kept.isEmpty()) return;
    log_->lines().setLimit(CurrentSettings()->LogLimit);
    log_->lines().append(kept.at(kept.count() - 1).text, kept.at(kept.count() - 1).code);
}

void MainWindow::connectionLineChanged(TDClass* job, const QString& connection,
                                       const QString& text, bool ended) {
    // Rows are keyed by the exact connection text in column 0; an empty connection is ignored.
    if (job != currentJob() || connection.isEmpty()) return;
    QList<QTreeWidgetItem*> rows = progressView_->findItems(connection, Qt::MatchExactly, 0);
    // An ended connection's rows are removed; otherwise the row is created on first use and its
    // status text updated.
    if (ended) return qDeleteAll(rows);
    QTreeWidgetItem* row =
        rows.isEmpty() ? new QTreeWidgetItem(progressView_, {connection}) : rows.first();
    row->setText(1, text);
}

// --- Showing, hiding and closing ----------------------------------------------------------

bool MainWindow::hidesToTray() const {
    // Hiding to the tray depends only on whether a tray is available right now.
    return tray_->available();
}

void MainWindow::showAndRaise() {
    // A minimised window is first restored to its normal state, then raised and given focus.
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void MainWindow::trayClick() {
    // One click shows a hidden or minimised window, and raises a visible one that is not active.
    // On an active window it hides it into the tray, or minimises it when there is no tray.
    if (isHidden() || isMinimized()) {
        showAndRaise();
    } else if (!isActiveWindow()) {
        raise();
        activateWindow();
    } else if (hidesToTray()) {
        hide();
    } else {
        showMinimized();
    }
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // closed_ keeps the final close from being turned into a hide.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && hidesToTray() && !closed_) {
        // Minimised into the tray, where it keeps running.
        QTimer::singleShot(0, this, [this] {
            // The hide runs after this event has been handled, and checks again that the window is
            // still minimised and a tray is there.
            if (isMinimized() && hidesToTray()) hide();
        });
    }
    // A new palette or theme: the blended colours and the list's selection follow it.
    if (event->type() == QEvent::PaletteChange && list_) applyView();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Only finishExit sets closed_, so only that close is accepted.
    if (closed_) return event->accept();
    // At session end, or when XCloses is set, the close button leads to the exit path, which may
    // ask first.
    if (sessionEnding_ || CurrentSettings()->XCloses) {
        event->ignore();
        requestExit();
        return;
    }
    event->ignore();
    // Without a tray the window only goes to the task bar: it must stay reachable.
    if (hidesToTray())
        hide();
    else
        showMinimized();
}

void MainWindow::sessionEnding() {
    // The flag makes requestExit skip its question and go straight to finishExit.
    sessionEnding_ = true;
    requestExit();
}

void MainWindow::requestExit() {
    WriteProgramLog(QStringLiteral("FormCloseQuery"));
    // A second request while exiting does nothing.
    if (exiting_) return;
    if (sessionEnding_) return finishExit();
    BoxRequest request;
    request.text = Msg(44);
    // The question carries a confirmation item number, so ask may answer it from a remembered
    // choice without showing a box.
    request.item = 7;
    request.answered = [this](int answer, bool) {
        if (answer == BoxRequest::kYes) finishExit();
    };
    ask(std::move(request));
}

void MainWindow::finishExit() {
    if (exiting_) return;
    // exiting_ is set first, so repeat calls return at once and runEnded sends no more notices
    // while the downloads stop.
    exiting_ = true;
    WriteProgramLog(QStringLiteral("CanClose 1"));
    // The layout is saved while all widgets are still in place.
    saveLayout();
    // Two steps: the window closes once every download has handed its data to the disk.
    core_.downloads().stopAllAndWait([this, alive = QPointer<MainWindow>(this)] {
        // The QPointer check skips the callback if the window is already gone; closed_ makes it
        // run at most once.
        if (!alive || closed_) return;
        closed_ = true;
        PreviewCopy::removeAll(PreviewCopy::folder());
        tray_->icon()->hide();
        // With closed_ set, closeEvent accepts this close; exitRequested is emitted after it.
        close();
        emit exitRequested();
    });
}

}  // namespace vantrel
