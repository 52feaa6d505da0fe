#pragma once

#include <QAction>
#include <QList>
#include <array>

class QActionGroup;
class QMenu;
class QWidget;

namespace vantrel {

// Every command of the main window as one action, shared by the menus, the list's pop-up
// menu, the tool bars and the tray. Object names are the form's (miNew, miDelete...), so
// that a language file can reach their captions.
struct MainActions {
    explicit MainActions(QWidget* window);

    // &File
    QAction* newDownload;
    QAction* importIncomplete;
    QAction* importUrls;
    QAction* exportHistory;
    QAction* exit;
    // &Edit
    QAction* copy;
    QAction* cut;
    QAction* paste;
    QAction* selectAll;
    QAction* find;
    QAction* findNext;
    // &Download
    QAction* properties;
    QAction* deleteJobs;
    QAction* start;
    QAction* stop;
    QAction* restart;
    QAction* startAll;
    QAction* stopAll;
    std::array<QAction*, 5> priority;  // by value: 0 Do Not Load ... 4 High
    QAction* increase;
    QAction* decrease;
    QAction* increasePosition;
    QAction* decreasePosition;
    QAction* setNormal;
    QAction* setPaused;
    QAction* fromComment;
    QAction* defaultName;
    QAction* openFile;
    QAction* exploreDirectory;
    QAction* preview;
    QAction* addToSiteManager;
    QAction* logMessages;
    std::array<QAction*, 4> speed;  // by SpeedMode: 0 Background ... 3 High
    QActionGroup* speedGroup;
    std::array<QAction*, 3> hangUp;    // once, always, at
    std::array<QAction*, 3> shutDown;  // once, always, at
    // &Tools
    QAction* siteManager;
    QAction* defaultProperties;
    QAction* options;
    QAction* monitorClipboard;
    QAction* monitorBrowser;
    // &View
    QAction* viewCategoryTree;
    QAction* viewHistory;
    QAction* viewInfo;
    QAction* viewMap;
    QAction* viewProgress;
    QAction* viewLog;
    QAction* viewLegend;
    QAction* viewSpeedMonitor;
    QAction* viewToolbar;
    QAction* viewTextLabels;
    QAction* viewGrayButtons;
    QAction* viewStatusBar;
    QAction* viewGridLines;
    QAction* customizeToolbar;
    QAction* columns;
    QAction* rebuildList;
    // &Help
    QAction* contents;
    QAction* about;

    // The commands a tool bar may hold, in the order the editor offers them.
    QList<QAction*> toolbarCandidates() const;
    // The buttons of the two tool bars as they come.
    static QStringList defaultMainBar();
    static QStringList defaultQueueBar();
    QAction* byName(const QString& objectName) const;

private:
    QList<QAction*> all_;
};

}  // namespace vantrel
