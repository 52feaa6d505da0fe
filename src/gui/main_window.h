#pragma once

#include <QMainWindow>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>

#include "shell/download_queue.h"

class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolBar;
class QTreeView;
class QTreeWidget;

namespace vantrel {

class AppController;
class CaptureWindows;
class CategoryFilterProxy;
class CategoryTreeView;
class DesktopNotifier;
class DownloadMapView;
class HistoryPanel;
class LanguageMenu;
class TdlgSiteManager;
class TdlgOptions;
class JobListDelegate;
class JobListModel;
class LogView;
class MessageBoxes;
class SecondTicker;
class SettingsStore;
class SoundPlayer;
class SpeedMonitor;
class TDClass;
class TdlgDiagColors;
class TdlgSounds;
class TrayIcon;
struct MainActions;
struct BoxRequest;
struct TDataRec;

// TMainForm: the download list with its details below, the speed monitor, the tool bars,
// the menus, the status bar and the tray icon. It observes the core and calls it; it holds
// no state of the downloads itself.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(AppController& core, SecondTicker& ticker, QWidget* parent = nullptr);
    ~MainWindow() override;

    // What the window records in the settings as it is created: its caption, the one-time
    // reset of the list's columns and the rows of the two tool bars. Runs before the core's
    // start-up save, so the saved file has them from the first moment.
    static void recordInSettings(SettingsStore& store);

    void selectJob(const TDClass* job);
    QList<TDClass*> selectedJobs() const;
    TDClass* currentJob() const;

    MessageBoxes& boxes() { return *boxes_; }
    MainActions& actions() { return *actions_; }
    TrayIcon& tray() { return *tray_; }
    JobListModel& model() { return *model_; }
    QTreeView& list() { return *list_; }
    QTabWidget& tabs() { return *tabs_; }
    SpeedMonitor& speedMonitor() { return *speed_; }
    DownloadMapView& map() { return *map_; }
    LogView& logView() { return *log_; }
    CategoryTreeView& categoryTree() { return *categoryTree_; }
    HistoryPanel& history() { return *history_; }
    LanguageMenu& languages() { return *languages_; }
    // The open site manager; null when it is closed.
    TdlgSiteManager* siteManager() const;
    QLabel* statusPanel(int i) const;

    // Shows the window from the tray, raises it, or hides it (a click on the tray icon).
    void trayClick();
    // Brings the window back from the tray or the task bar and to the front.
    void showAndRaise();
    // The program ends: after the question (unless the session ends), every download stops,
    // and the window closes once the writer has written what it holds.
    void requestExit();
    // The desktop's session ends: close at once, without asking.
    void sessionEnding();

    // Restores the layout from the settings, and saves it.
    void restoreLayout();
    void saveLayout();

    // The clipboard monitor and the drop box: the window's drops, Paste's enabling, the
    // monitor toggles and the tray's Drop Box item use them from now on.
    void useCapture(CaptureWindows& capture);
    // What the drop box's menu asks of the window (TdlgDropBox's commands).
    void dropBoxCommand(int command);
    // "URLs from file..." once the file and its page address are chosen.
    void importUrlsFrom(const QString& path, const QString& pageAddress);

    // "Sounds setup" (the options' "Set&up sounds"), one at a time: OK stores the five sound
    // files; `closed` runs when it closes either way.
    TdlgSounds& setUpSounds(std::function<void()> closed = {}, QWidget* over = nullptr);
    // "Speed Monitor color scheme" (a double-click on the speed monitor), one at a time: OK
    // stores the colours and the interval and redraws the graphs.
    TdlgDiagColors& adjustSpeedMonitor();
    SoundPlayer& sounds() { return *sounds_; }

signals:
    // The window is gone for good: the program may end.
    void exitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildLayout();
    QWidget* buildLeftPanel();
    QWidget* buildBottomPane();
    void buildMenus();
    void buildToolbars();
    void fillToolbar(QToolBar* bar, const QStringList& names);
    void buildStatusBar();
    void buildTray();
    void connectCommands();
    void connectCore();

    void selectionChanged();
    void updateCommands();
    void updateInfoView();
    void everySecond();
    void updateStatusPanels(int flags);
    void applyView();
    void setViewFlag(bool TDataRec::*flag, bool on);
    void showListMenu(const QPoint& at);
    void showHeaderMenu(const QPoint& at);
    void customizeToolbar();
    bool hidesToTray() const;

    // Commands.
    void newDownload();
    void deleteSelected();
    void startSelected();
    void stopSelected();
    void stopAll();
    void changePriority(DownloadQueue::Command command);
    void restartSelected();
    void openSelected();
    void exploreSelected();
    void previewSelected();
    void toggleLogMessages();
    void copySelected(bool cut);
    void paste();
    void importUrls();
    void syncMonitorChecks();
    void feedDropBox();
    void pasteJobs(const QString& text);
    void findInList(bool next);
    void doubleClicked();
    void showHelp();
    void showAbout();
    // "&Options...": one dialog at a time; a second request raises it.
    void showOptions();
    void applyOptions(const TDataRec& settings, const TDataRec& previous);
    void ask(BoxRequest request);
    void logLineAdded(TDClass* job);
    void connectionLineChanged(TDClass* job, const QString& connection, const QString& text,
                               bool ended);
    void finishExit();
    void watchJob(TDClass* job);
    void runEnded(TDClass* job);
    void connectOrganisation();
    void categoryChanged();
    void followCategory(const TDClass* job);
    void languageChanged();
    // The site manager, opened once and brought to the front after that.
    TdlgSiteManager& showSiteManager();
    void addToSiteManager();
    void connectSounds();
    void redrawSpeedGraphs();

    AppController& core_;
    std::unique_ptr<MainActions> actions_;
    MessageBoxes* boxes_;
    JobListModel* model_;
    // The rows of the current category, sorted as the header says.
    CategoryFilterProxy* sorted_;
    JobListDelegate* delegate_;
    QTreeView* list_;
    QSplitter* outer_;
    QSplitter* leftPanel_;
    QSplitter* mainSplitter_;
    QSplitter* bottomPane_;
    QWidget* categoryPanel_;
    QWidget* historyPanel_;
    CategoryTreeView* categoryTree_;
    QMetaObject::Connection focusWatch_;
    HistoryPanel* history_;
    // The history file is read while its panel shows, and forgotten while it is hidden.
    bool historyLoaded_ = false;
    LanguageMenu* languages_;
    QPointer<TdlgSiteManager> siteManager_;
    QPointer<TdlgOptions> options_;
    QTabWidget* tabs_;
    QTreeWidget* infoView_;
    QWidget* mapPage_;
    DownloadMapView* map_;
    QWidget* legend_;
    QTreeWidget* progressView_;
    LogView* log_;
    SpeedMonitor* speed_;
    SoundPlayer* sounds_ = nullptr;
    QPointer<TdlgSounds> soundsDialog_;
    QPointer<TdlgDiagColors> colorsDialog_;
    QToolBar* mainBar_;
    QToolBar* queueBar_;
    QList<QLabel*> panels_;
    QMenu* trayMenu_;
    QAction* trayDropBox_;
    CaptureWindows* capture_ = nullptr;
    TrayIcon* tray_;
    DesktopNotifier* notifier_;
    QPointer<TDClass> shownJob_;
    QString findText_;
    int lastFindRow_ = -1;
    bool exiting_ = false;
    bool sessionEnding_ = false;
    bool closed_ = false;
};

}  // namespace vantrel
