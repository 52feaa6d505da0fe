/*
 * Creates every main-window command as a QAction owned by the window and added to it, and records
 * each in all_ in creation order. make gives an action its object name, caption, shortcuts and an
 * optional themed icon, and toggle makes it checkable. The later lookups work over all_ alone:
 * toolbarCandidates filters it and byName searches it, so an action created without make would be
 * missed by both. The default bar lists refer to actions only through these object names.
 */
#include "gui/main_actions.h"

#include <QActionGroup>
#include <QWidget>

#include "gui/theme_icons.h"

namespace vantrel {

namespace {

QAction* make(QWidget* window, QList<QAction*>& all, const char* name, const QString& text,
              const QList<QKeySequence>& keys = {}, const char* icon = nullptr) {
    // The window is the parent, so the action lives as long as the window and is deleted with it.
    auto* action = new QAction(text, window);
    action->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) action->setShortcuts(keys);
    // The icon is chosen for the window's palette as it is at creation.
    if (icon) action->setIcon(ThemeIcons::get(QString::fromLatin1(icon), window->palette()));
    // A QAction's shortcut works only once the action is added to a widget, so adding each to the
    // window keeps its keys live even when no menu or tool bar shows it.
    window->addAction(action);
    // all_ is the only list that toolbarCandidates and byName read.
    all.append(action);
    return action;
}

QAction* toggle(QWidget* window, QList<QAction*>& all, const char* name, const QString& text,
                const QList<QKeySequence>& keys = {}) {
    QAction* action = make(window, all, name, text, keys);
    action->setCheckable(true);
    return action;
}

}  // namespace

MainActions::MainActions(QWidget* w) {
    using K = QKeySequence;
    auto& a = all_;
    // Ctrl+N and Insert both trigger New; an action takes a list of shortcuts and answers to each.
    newDownload = make(w, a, "miNew", QObject::tr("&New..."),
                       {K(Qt::CTRL | Qt::Key_N), K(Qt::Key_Insert)}, "document-new");
    importIncomplete = make(w, a, "miImportIncomplete", QObject::tr("&Incomplete file..."));
    importUrls = make(w, a, "miImportURLs", QObject::tr("&URLs from file..."), {}, "document-open");
    exportHistory = make(w, a, "miExportHistory", QObject::tr("&Download History"));
    exit = make(w, a, "miExit", QObject::tr("E&xit"),
                {K(Qt::ALT | Qt::Key_X), K(Qt::CTRL | Qt::Key_Q)}, "application-exit");
    // QuitRole, like PreferencesRole and AboutRole below, lets Qt move the entry into the
    // platform's application menu where there is one, by role and not by caption.
    exit->setMenuRole(QAction::QuitRole);

    copy = make(w, a, "miCopy", QObject::tr("&Copy"), {K::Copy}, "edit-copy");
    cut = make(w, a, "miCut", QObject::tr("Cu&t"), {K::Cut}, "edit-cut");
    paste = make(w, a, "miPaste", QObject::tr("&Paste"),
                 {K(Qt::CTRL | Qt::Key_V), K(Qt::SHIFT | Qt::Key_Insert)}, "edit-paste");
    selectAll =
        make(w, a, "miSelectAll", QObject::tr("Select &All"), {K::SelectAll}, "edit-select-all");
    find = make(w, a, "miFind", QObject::tr("&Find"), {K(Qt::CTRL | Qt::Key_F)}, "edit-find");
    findNext = make(w, a, "miFindNext", QObject::tr("Find &Next"), {K(Qt::Key_F3)});

    properties =
        make(w, a, "miProperties", QObject::tr("&Properties..."),
             {K(Qt::ALT | Qt::Key_Return), K(Qt::ALT | Qt::Key_Enter)}, "document-properties");
    // Delete and Shift+Delete both trigger this one action, so the signal alone does not tell
    // which was pressed.
    deleteJobs = make(w, a, "miDelete", QObject::tr("&Delete"),
                      {K(Qt::Key_Delete), K(Qt::SHIFT | Qt::Key_Delete)}, "edit-delete");
    start = make(w, a, "miStart", QObject::tr("&Start"), {K(Qt::Key_F5)}, "media-playback-start");
    stop = make(w, a, "miStop", QObject::tr("S&top"), {K(Qt::Key_F8)}, "media-playback-stop");
    restart = make(w, a, "miRestart", QObject::tr("Restart from &beginning"), {}, "view-refresh");
    startAll = make(w, a, "miStartAll", QObject::tr("Start N priority Projects"),
                    {K(Qt::CTRL | Qt::Key_F5)}, "media-seek-forward");
    // The long text is for menus; the icon text is the short caption tool bar buttons show.
    startAll->setIconText(QObject::tr("Start All"));
    stopAll = make(w, a, "miStopAll", QObject::tr("Stop &All"), {K(Qt::CTRL | Qt::Key_F8)},
                   "process-stop");
    // The two arrays pair by index, and the index is the priority value the header's array comment
    // gives: 0 Do Not Load up to 4 High.
    const char* priorityNames[] = {"miDoNotLoad", "miLow", "miNormal", "miMedium", "miHigh"};
    const QString priorityTexts[] = {QObject::tr("&Do Not Load"), QObject::tr("&Low"),
                                     QObject::tr("&Normal"), QObject::tr("&Medium"),
                                     QObject::tr("&High")};
    // The priority toggles are not put in a group here, so nothing in this file keeps them
    // exclusive.
    for (int i = 0; i < 5; ++i)
        priority[i] = toggle(w, a, priorityNames[i], priorityTexts[i]);
    // KeypadModifier ties these keys to the numeric keypad's plus and minus, with or without Ctrl;
    // the plus and minus of the main keys do not trigger them.
    increase = make(w, a, "miIncrease", QObject::tr("Increase"),
                    {K(QKeyCombination(Qt::KeypadModifier, Qt::Key_Plus)),
                     K(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus))},
                    "go-up");
    decrease = make(w, a, "miDecrease", QObject::tr("Decrease"),
                    {K(QKeyCombination(Qt::KeypadModifier, Qt::Key_Minus)),
                     K(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus))},
                    "go-down");
    increasePosition =
        make(w, a, "miIncreasePosition", QObject::tr("&Increase position"), {}, "go-up");
    decreasePosition =
        make(w, a, "miDecreasePosition", QObject::tr("&Decrease position"), {}, "go-down");
    setNormal = make(w, a, "miSetNormal", QObject::tr("Set &Normal"));
    setPaused = make(w, a, "miSetPaused", QObject::tr("Set &Paused"));
    fromComment = make(w, a, "miFromComment", QObject::tr("From &comment"));
    defaultName = make(w, a, "miDefaultName", QObject::tr("Defa&ult"));
    // Return is the main Enter key and Enter the keypad's, so either opens the file.
    openFile = make(w, a, "miOpenFile", QObject::tr("&Open File"),
                    {K(Qt::Key_Return), K(Qt::Key_Enter)}, "document-open");
    exploreDirectory =
        make(w, a, "miExplore", QObject::tr("&Explore Directory"), {}, "folder-open");
    exploreDirectory->setIconText(QObject::tr("Folder"));
    preview = make(w, a, "miPreview", QObject::tr("Pre&view"), {}, "document-print-preview");
    addToSiteManager = make(w, a, "miAddToSiteManager", QObject::tr("Add to &Site Manager"));
    logMessages = toggle(w, a, "miLogMessages", QObject::tr("&Log messages"));

    // The group makes the four speeds exclusive: checking one unchecks the others.
    speedGroup = new QActionGroup(w);
    const char* speedNames[] = {"miSpeedBackground", "miSpeedLow", "miSpeedMedium", "miSpeedHigh"};
    const QString speedTexts[] = {QObject::tr("&Background"), QObject::tr("&Low"),
                                  QObject::tr("&Medium"), QObject::tr("&High")};
    for (int i = 0; i < 4; ++i) {
        speed[i] = toggle(w, a, speedNames[i], speedTexts[i]);
        // They get their icon here because toggle passes none to make; being checkable, they still
        // stay out of toolbarCandidates.
        speed[i]->setIcon(ThemeIcons::get(QStringLiteral("vantrel-speed"), w->palette()));
        speedGroup->addAction(speed[i]);
    }
    const char* hangNames[] = {"miHangupOnce", "miHangupAlways", "miHangupAt"};
    const QString hangTexts[] = {QObject::tr("Hangup &once"), QObject::tr("Hangup &always"),
                                 QObject::tr("Hangup a&t")};
    const char* shutNames[] = {"miShutdownOnce", "miShutdownAlways", "miShutdownAt"};
    const QString shutTexts[] = {QObject::tr("Shutdown &once"), QObject::tr("Shutdown &always"),
                                 QObject::tr("Shutdown a&t")};
    // One pass fills both arrays in the same order, once, always and at; neither set is grouped,
    // so several of them can be checked at once.
    for (int i = 0; i < 3; ++i) {
        hangUp[i] = toggle(w, a, hangNames[i], hangTexts[i]);
        hangUp[i]->setIcon(ThemeIcons::get(QStringLiteral("network-offline"), w->palette()));
        shutDown[i] = toggle(w, a, shutNames[i], shutTexts[i]);
        shutDown[i]->setIcon(ThemeIcons::get(QStringLiteral("system-shutdown"), w->palette()));
    }

    siteManager = make(w, a, "miSiteManager", QObject::tr("Site &Manager..."), {},
                       "network-server");
    defaultProperties =
        make(w, a, "miDefaultProperties", QObject::tr("De&fault Project properties..."));
    options = make(w, a, "miOptions", QObject::tr("&Options..."), {}, "preferences-system");
    options->setMenuRole(QAction::PreferencesRole);
    monitorClipboard = toggle(w, a, "miMonitorClipboard", QObject::tr("Monitor &Clipboard"));
    monitorBrowser = toggle(w, a, "miMonitorBrowser", QObject::tr("Monitor &Browser Clicks"));

    viewCategoryTree = toggle(w, a, "miViewCategoryTree", QObject::tr("&Category tree"),
                              {K(Qt::CTRL | Qt::Key_T)});
    viewHistory = toggle(w, a, "miViewHistory", QObject::tr("&History"), {K(Qt::CTRL | Qt::Key_H)});
    viewInfo = toggle(w, a, "miViewInfoView", QObject::tr("&Info View"), {K(Qt::CTRL | Qt::Key_I)});
    viewMap =
        toggle(w, a, "miViewDownloadMap", QObject::tr("Download &Map"), {K(Qt::CTRL | Qt::Key_M)});
    viewProgress = toggle(w, a, "miViewProgressView", QObject::tr("&Progress View"),
                          {K(Qt::CTRL | Qt::Key_G)});
    viewLog = toggle(w, a, "miViewLogView", QObject::tr("&Log View"), {K(Qt::CTRL | Qt::Key_O)});
    viewLegend = toggle(w, a, "miViewLegend", QObject::tr("Le&gend"));
    viewSpeedMonitor = toggle(w, a, "miViewSpeedMonitor", QObject::tr("&Speed Monitor"),
                              {K(Qt::CTRL | Qt::Key_S)});
    viewToolbar = toggle(w, a, "miViewToolbar", QObject::tr("&Toolbar"));
    viewTextLabels = toggle(w, a, "miViewTextLabels", QObject::tr("&Text Labels"));
    viewGrayButtons = toggle(w, a, "miViewGrayButtons", QObject::tr("&Gray Buttons"));
    viewStatusBar = toggle(w, a, "miViewStatusBar", QObject::tr("Status &Bar"));
    viewGridLines = toggle(w, a, "miViewGridLines", QObject::tr("G&rid Lines"));
    customizeToolbar = make(w, a, "miCustomize", QObject::tr("&Customize Toolbar..."));
    columns = make(w, a, "miColumns", QObject::tr("&Columns..."));
    rebuildList = make(w, a, "miRefresh", QObject::tr("&Refresh List"), {K(Qt::CTRL | Qt::Key_R)});

    contents = make(w, a, "miContents", QObject::tr("&Contents"), {K(Qt::Key_F1)}, "help-contents");
    about = make(w, a, "miAbout", QObject::tr("&About Vantrel..."), {}, "help-about");
    about->setMenuRole(QAction::AboutRole);
}

// Keeps actions that have an icon and are not checkable, in creation order: New qualifies,
// Incomplete file has no icon, and the speed entries have icons but are checkable.
QList<QAction*> MainActions::toolbarCandidates() const {
    QList<QAction*> list;
    for (QAction* action : all_)
        if (!action->icon().isNull() && !action->isCheckable()) list.append(action);
    return list;
}

// Entries are object names set in the constructor; the empty strings name no action, since every
// action has a non-empty name, so byName returns nullptr for them.
QStringList MainActions::defaultMainBar() {
    return {QStringLiteral("miNew"),
            QStringLiteral("miProperties"),
            QStringLiteral("miDelete"),
            QString(),
            QStringLiteral("miStart"),
            QStringLiteral("miStop"),
            QStringLiteral("miStartAll"),
            QStringLiteral("miStopAll"),
            QString(),
            QStringLiteral("miOpenFile"),
            QStringLiteral("miExplore"),
            QString(),
            QStringLiteral("miFind"),
            QStringLiteral("miOptions")};
}

QStringList MainActions::defaultQueueBar() {
    return {QStringLiteral("miIncrease"), QStringLiteral("miDecrease")};
}

// A linear search over all_ that returns the first action with that object name, or nullptr when
// there is none, for example for an empty name or one no action carries.
QAction* MainActions::byName(const QString& objectName) const {
    for (QAction* action : all_)
        if (action->objectName() == objectName) return action;
    return nullptr;
}

}  // namespace vantrel
