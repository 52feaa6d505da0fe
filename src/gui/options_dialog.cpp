/*
 * Runs the options dialog: a tree of groups and pages sits beside a stacked widget, and each tree
 * item stores its page number under kPageRole. Settings come in through fill(OptionsValues) and go
 * out through collect(). While fill runs, the filling_ flag makes the edit signals do nothing.
 * After that, every edit signal calls changed(), which enables Apply and recomputes which fields
 * take input from OptionsEnabling over freshly collected values. apply() checks the values, merges
 * them onto the settings in force and emits settingsApplied. Side dialogs open with open() and
 * hand back their results through callbacks, never a nested loop.
 */
#include "gui/options_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyle>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <system_error>

#include "common/message_table.h"
#include "common/settings_record.h"
#include "gui/window_translator.h"
#include "shell/autostart_entry.h"

namespace vantrel {

namespace {

// Item data role that holds a node's page number; addGroup stores -1 there, which is how
// treeSelectionChanged tells a group from a page.
constexpr int kPageRole = Qt::UserRole;
void setEnabledAll(const QList<QWidget*>& widgets, bool on) {
    for (QWidget* widget : widgets)
        widget->setEnabled(on);
}

// Turns a minute of the day into a time: 90 gives 01:30. QTime::addSecs wraps past midnight, so
// 1500 gives 01:00.
QTime timeOfMinute(int minute) {
    return QTime(0, 0).addSecs(minute * 60);
}

// Inverse of timeOfMinute, dropping seconds: 01:30 gives 90, and so does 01:30:59.
int minuteOfTime(const QTime& time) {
    return time.hour() * 60 + time.minute();
}

}  // namespace

// The autostart entry's location starts at AutostartEntry's default path; setAutostartFile can
// point it elsewhere after construction.
TdlgOptions::TdlgOptions(std::shared_ptr<const TDataRec> settings, QWidget* parent)
    : QDialog(parent), autostartFile_(AutostartEntry::defaultPath()) {
    setObjectName(QStringLiteral("dlgOptions"));
    setWindowTitle(tr("Vantrel Options"));

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("tvOptions"));
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(true);
    stack_ = new QStackedWidget(this);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("lblTitle"));
    // The page's title comes from the message table as the page changes, never the language
    // file's window section.
    title_->setProperty("languageTag", kRuntimeText);
    // The page title is bold and 15% larger than the dialog's font.
    QFont titleFont = title_->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    title_->setFont(titleFont);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    // Pages are built and added in display order. Each number is the message-table entry for that
    // page's title, and each string is the help topic that helpTopic returns for the page. All
    // three proxy pages share one topic.
    QTreeWidgetItem* internet = addGroup(tr("Internet"));
    addNode(internet, tr("Connection"), OptionsPage::kConnection, 236, QStringLiteral("OptGeneral"),
            buildConnectionPage());
    addNode(internet, tr("Speed"), OptionsPage::kSpeed, 237, QStringLiteral("OptSpeed"),
            buildSpeedPage());
    addNode(internet, tr("Dial up"), OptionsPage::kDialUp, 238, QStringLiteral("OptDialUp"),
            buildDialUpPage());
    addNode(internet, tr("Disconnect and Exit"), OptionsPage::kShutdown, 239,
            QStringLiteral("OptHangUpAndExit"), buildShutdownPage());
    QTreeWidgetItem* download = addGroup(tr("Download"));
    addNode(download, tr("Startup"), OptionsPage::kStartup, 240, QStringLiteral("OptStartUp"),
            buildStartupPage());
    addNode(download, tr("Completion"), OptionsPage::kCompletion, 241,
            QStringLiteral("OptCompletion"), buildCompletionPage());
    QTreeWidgetItem* proxy = addGroup(tr("Proxy server"));
    addNode(proxy, tr("HTTP"), OptionsPage::kHttpProxy, 242, QStringLiteral("Proxyserver"),
            buildProxyPage(ProxyPage::kHttp));
    addNode(proxy, tr("RTSP"), OptionsPage::kRtspProxy, 308, QStringLiteral("Proxyserver"),
            buildProxyPage(ProxyPage::kRtsp));
    addNode(proxy, tr("FTP"), OptionsPage::kFtpProxy, 243, QStringLiteral("Proxyserver"),
            buildProxyPage(ProxyPage::kFtp));
    // Integration and Advanced are pages in their own right with child pages. Groups made by
    // addGroup have no page and show their first child instead.
    QTreeWidgetItem* integration =
        addNode(nullptr, tr("Integration"), OptionsPage::kIntegration, 244,
                QStringLiteral("OptIntegration"), buildIntegrationPage());
    addNode(integration, tr("Browsers"), OptionsPage::kBrowsers, 245, QStringLiteral("OptBrowsers"),
            buildBrowsersPage());
    addNode(integration, tr("Clipboard"), OptionsPage::kClipboard, 246,
            QStringLiteral("OptClipboard"), buildClipboardPage());
    addNode(integration, tr("File types"), OptionsPage::kFileTypes, 247,
            QStringLiteral("OptFileTypes"), buildFileTypesPage());
    QTreeWidgetItem* advanced = addNode(nullptr, tr("Advanced"), OptionsPage::kAdvanced, 248,
                                        QStringLiteral("OptAdvanced"), buildAdvancedPage());
    addNode(advanced, tr("Confirmations"), OptionsPage::kConfirmations, 249,
            QStringLiteral("OptConfirmations"), buildConfirmationsPage());
    tree_->expandAll();
    // Wide enough for the longest node, no wider.
    tree_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    tree_->resizeColumnToContents(0);
    // Fixed width is the measured column plus both frame edges plus three average characters of
    // slack. For example, a 150 px column, a 1 px frame and 7 px characters give 150 + 2 + 21 =
    // 173 px.
    tree_->setFixedWidth(tree_->columnWidth(0) + tree_->frameWidth() * 2 +
                         fontMetrics().averageCharWidth() * 3);
    connect(tree_, &QTreeWidget::currentItemChanged, this, &TdlgOptions::treeSelectionChanged);

    auto* help =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogHelpButton), tr("&Help"), this);
    help->setObjectName(QStringLiteral("btnHelp"));
    auto* buttons = new QDialogButtonBox(this);
    // OK and Cancel go to accept and reject, and both end in the overridden done(), which applies
    // pending changes on OK.
    buttons->addButton(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    apply_ = buttons->addButton(QDialogButtonBox::Apply);
    apply_->setObjectName(QStringLiteral("btnApply"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, &TdlgOptions::apply);
    // The Help button and the F1 shortcut both send the help topic of whichever page is shown at
    // that moment.
    connect(help, &QPushButton::clicked, this, [this] { emit helpRequested(helpTopic()); });
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, this, [this] { emit helpRequested(helpTopic()); });

    auto* right = new QVBoxLayout;
    right->addWidget(title_);
    right->addWidget(rule);
    right->addWidget(stack_, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(tree_);
    body->addLayout(right, 1);
    auto* below = new QHBoxLayout;
    below->addWidget(help);
    below->addStretch();
    below->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(below);

    // Values are filled and the autostart box is set before the change signals below are
    // connected, so the opening state does not enable Apply.
    fill(OptionsValues::fromSettings(*settings));
    // Autostart is not part of the settings record: its state is read from the entry file and
    // kept, so apply() can tell whether the user changed it.
    autostartAtOpening_ = AutostartEntry::isEnabled(autostartFile_);
    autostart_->setChecked(autostartAtOpening_);

    // Every edit enables "Apply" and may change what else takes input.
    for (QCheckBox* box : findChildren<QCheckBox*>())
        connect(box, &QCheckBox::toggled, this, &TdlgOptions::changed);
    for (QRadioButton* button : findChildren<QRadioButton*>())
        connect(button, &QRadioButton::toggled, this, &TdlgOptions::changed);
    for (QSpinBox* box : findChildren<QSpinBox*>())
        connect(box, &QSpinBox::valueChanged, this, &TdlgOptions::changed);
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        connect(edit, &QLineEdit::textChanged, this, &TdlgOptions::changed);
    for (QComboBox* box : findChildren<QComboBox*>())
        connect(box, &QComboBox::currentIndexChanged, this, &TdlgOptions::changed);
    for (QTimeEdit* edit : findChildren<QTimeEdit*>())
        connect(edit, &QTimeEdit::timeChanged, this, &TdlgOptions::changed);
    // The file-type list is a plain text edit, which the widget-type loops above do not catch, so
    // it is connected on its own.
    connect(types_, &QPlainTextEdit::textChanged, this, &TdlgOptions::changed);
    // Apply starts disabled, updateEnabling sets the initial input states, and showPage opens the
    // first page and selects its tree node.
    apply_->setEnabled(false);
    updateEnabling();
    showPage(OptionsPage::kConnection);
}

TdlgOptions::~TdlgOptions() = default;

// Points the autostart check at another entry file and re-reads it. Setting the box fires
// changed(), which would enable Apply, so Apply's previous state is restored afterwards and the
// switch does not count as a user edit.
void TdlgOptions::setAutostartFile(const QString& path) {
    autostartFile_ = path;
    autostartAtOpening_ = AutostartEntry::isEnabled(path);
    const bool wasChanged = apply_->isEnabled();
    autostart_->setChecked(autostartAtOpening_);
    apply_->setEnabled(wasChanged);
}

// A top-level tree item with no page widget; its -1 marks it as a group.
QTreeWidgetItem* TdlgOptions::addGroup(const QString& name) {
    auto* item = new QTreeWidgetItem(tree_, {name});
    item->setData(0, kPageRole, -1);
    return item;
}

// Adds a tree node (top-level when parent is null), records the page's title, help topic and
// widget in pages_, and puts the widget on the stack. The title text is resolved from the message
// table once, here.
QTreeWidgetItem* TdlgOptions::addNode(QTreeWidgetItem* parent, const QString& name,
                                      OptionsPage page, int titleMessage, const QString& help,
                                      QWidget* widget) {
    auto* item = parent ? new QTreeWidgetItem(parent, {name}) : new QTreeWidgetItem(tree_, {name});
    item->setData(0, kPageRole, static_cast<int>(page));
    pages_ << PageInfo{page, Msg(titleMessage), help, widget};
    stack_->addWidget(widget);
    return item;
}

// --- Values ---------------------------------------------------------------------------------

void TdlgOptions::fill(const OptionsValues& v) {
    // Set for the whole fill so the signals fired by each setter neither enable Apply nor swap the
    // file-type lists. It ends false rather than restoring an earlier value.
    filling_ = true;
    minThread_->setValue(v.minThreadKb);
    httpTimeOut_->setValue(v.httpTimeOut);
    ftpTimeOut_->setValue(v.ftpTimeOut);
    pause_->setValue(v.pauseBetweenReconnects);
    limitRetries_->setChecked(v.limitRetries);
    retries_->setValue(v.retries);
    (v.identifyAs ? identifyAs_ : useIdentification_)->setChecked(true);
    // An index of -1 clears the agent list's selection when the program is not identifying as an
    // agent.
    agents_->setCurrentIndex(v.identifyAs ? v.userAgentIndex : -1);
    agent_->setText(v.userAgent);

    // Speed limits are kept per speed mode. Only the shown mode's limit lives in the widgets,
    // while the full arrays sit in limitKb_ and limitOn_. The mode's button id is the mode number.
    limitKb_ = v.limitKb;
    limitOn_ = v.limitOn;
    shownSpeedMode_ = v.speedMode;
    speedModes_->button(v.speedMode)->setChecked(true);
    limitSpeed_->setChecked(v.limitOn[static_cast<size_t>(v.speedMode)]);
    speed_->setValue(v.limitKb[static_cast<size_t>(v.speedMode)]);

    dialUp_->setChecked(v.dialUp);
    // The combo holds only the saved entry until setDialProfiles supplies the system's list.
    dialEntry_->clear();
    if (!v.dialEntry.isEmpty()) dialEntry_->addItem(v.dialEntry);
    dialEntry_->setCurrentText(v.dialEntry);
    dialLogin_->setText(v.dialLogin);
    dialPassword_->setText(v.dialPassword);
    dialTries_->setValue(v.dialTries);
    dialInterval_->setValue(v.dialInterval);
    externalDialer_->setChecked(v.externalDialer);
    externalDial_->setText(v.externalDial);
    externalHangUp_->setText(v.externalHangUp);

    exitWhenDone_->setChecked(v.exitWhenDone);
    exitAtEnabled_->setChecked(v.exitAtEnabled);
    exitAt_->setTime(timeOfMinute(v.exitAtMinute));
    shutdownOnExit_->setChecked(v.shutdownOnExit);
    hangUp_->setChecked(v.hangUp);
    hangUpAtEnabled_->setChecked(v.hangUpAtEnabled);
    hangUpAt_->setTime(timeOfMinute(v.hangUpAtMinute));
    hibernate_->setChecked(v.hibernate);

    maxActive_->setValue(v.maxActive);
    queueChoice_->setCurrentIndex(v.queueChoice);
    pauseBeforeNext_->setChecked(v.pauseBeforeNext);
    // Seconds become a time of day: 90 gives 00:01:30.
    pauseTime_->setTime(QTime(0, 0).addSecs(v.pauseSeconds));
    startAdded_->setChecked(v.startAdded);
    autoContinue_->setChecked(v.autoContinue);
    doNotRestart_->setChecked(v.doNotRestart);
    overwrite_->button(v.overwriteMode)->setChecked(true);

    fileTime_->setChecked(v.fileTimeFromServer);
    clear_->setChecked(v.clearCompleted);
    descriptions_->setChecked(v.descriptions);
    descriptionName_->setText(v.descriptionName);
    openComplete_->setChecked(v.openComplete);
    openCommand_->setText(v.openCommand);

    // Proxy slots are indexed the same way as in focusFailure: 0 HTTP, 1 RTSP, 2 FTP.
    for (size_t i = 0; i < proxies_.size(); ++i) {
        const OptionsValues::Proxy& p = v.proxies[i];
        proxies_[i].type->button(p.typeIndex)->setChecked(true);
        proxies_[i].address->setText(p.address);
        proxies_[i].port->setText(p.port);
        proxies_[i].user->setText(p.user);
        proxies_[i].password->setText(p.password);
    }
    ntlm_->setChecked(v.ntlm);
    passiveFtp_->setChecked(v.passiveFtp);

    autoAdd_->setChecked(v.autoAdd);
    (v.addSilently ? addToList_ : saveAs_)->setChecked(true);
    addToQueue_->setChecked(v.addToQueue);
    browserCatch_->setChecked(v.browserCatch);
    contextMenu_->setChecked(v.contextMenu);
    openCancelled_->setChecked(v.openCancelled);
    ctrlAltOnly_->setChecked(v.ctrlAltOnly);
    fileInfo_->setChecked(v.fileInfoWindow);
    cookies_->setChecked(v.cookies);
    clipboard_->setChecked(v.clipboard);
    (v.acceptTypes ? acceptTypes_ : ignoreTypes_)->setChecked(true);
    // The box shows the list for the chosen mode (accept or ignore); the other list is parked in
    // otherTypes_ until the mode flips.
    types_->setPlainText(v.acceptTypes ? v.acceptingTypes : v.ignoringTypes);
    otherTypes_ = v.acceptTypes ? v.ignoringTypes : v.acceptingTypes;

    doubleClick_->button(v.doubleClickAction)->setChecked(true);
    sounds_->setChecked(v.sounds);
    toTray_->setChecked(v.toTray);
    splash_->setChecked(v.splash);
    xMinimises_->setChecked(v.xMinimises);
    logLimit_->setValue(v.logLimit);
    history_->setCurrentIndex(v.historyIndex);

    autoConfirm_->setChecked(v.autoConfirm);
    confirmSeconds_->setValue(v.confirmSeconds);
    for (size_t i = 0; i < confirm_.size(); ++i)
        confirm_[i]->setChecked(v.confirm[i]);
    filling_ = false;
}

OptionsValues TdlgOptions::collect() const {
    // Reads every widget back into a fresh value set, the mirror of fill. It is also run on every
    // edit by updateEnabling, so it must stay free of side effects.
    OptionsValues v;
    v.minThreadKb = minThread_->value();
    v.httpTimeOut = httpTimeOut_->value();
    v.ftpTimeOut = ftpTimeOut_->value();
    v.pauseBetweenReconnects = pause_->value();
    v.limitRetries = limitRetries_->isChecked();
    v.retries = retries_->value();
    v.identifyAs = identifyAs_->isChecked();
    // A cleared agent list (-1) is stored as 0.
    v.userAgentIndex = std::max(0, agents_->currentIndex());
    v.userAgent = agent_->text();

    // Starts from the stored per-mode arrays and overwrites only the shown mode's slot with the
    // widgets' current values.
    v.limitKb = limitKb_;
    v.limitOn = limitOn_;
    v.speedMode = shownSpeedMode_;
    v.limitKb[static_cast<size_t>(shownSpeedMode_)] = speed_->value();
    v.limitOn[static_cast<size_t>(shownSpeedMode_)] = limitSpeed_->isChecked();

    v.dialUp = dialUp_->isChecked();
    v.dialEntry = dialEntry_->currentText();
    v.dialLogin = dialLogin_->text();
    v.dialPassword = dialPassword_->text();
    v.dialTries = dialTries_->value();
    v.dialInterval = dialInterval_->value();
    v.externalDialer = externalDialer_->isChecked();
    v.externalDial = externalDial_->text();
    v.externalHangUp = externalHangUp_->text();

    v.exitWhenDone = exitWhenDone_->isChecked();
    v.exitAtEnabled = exitAtEnabled_->isChecked();
    v.exitAtMinute = minuteOfTime(exitAt_->time());
    v.shutdownOnExit = shutdownOnExit_->isChecked();
    v.hangUp = hangUp_->isChecked();
    v.hangUpAtEnabled = hangUpAtEnabled_->isChecked();
    v.hangUpAtMinute = minuteOfTime(hangUpAt_->time());
    v.hibernate = hibernate_->isChecked();

    v.maxActive = maxActive_->value();
    v.queueChoice =
        static_cast<OptionsValues::QueueChoice>(std::max(0, queueChoice_->currentIndex()));
    v.pauseBeforeNext = pauseBeforeNext_->isChecked();
    // The time edit's value becomes seconds again: 00:01:30 gives 90.
    v.pauseSeconds = QTime(0, 0).secsTo(pauseTime_->time());
    v.startAdded = startAdded_->isChecked();
    v.autoContinue = autoContinue_->isChecked();
    v.doNotRestart = doNotRestart_->isChecked();
    v.overwriteMode = overwrite_->checkedId();

    v.fileTimeFromServer = fileTime_->isChecked();
    v.clearCompleted = clear_->isChecked();
    v.descriptions = descriptions_->isChecked();
    v.descriptionName = descriptionName_->text();
    v.openComplete = openComplete_->isChecked();
    v.openCommand = openCommand_->text();

    for (size_t i = 0; i < proxies_.size(); ++i)
        v.proxies[i] = {proxies_[i].type->checkedId(), proxies_[i].address->text(),
                        proxies_[i].port->text(), proxies_[i].user->text(),
                        proxies_[i].password->text()};
    v.ntlm = ntlm_->isChecked();
    v.passiveFtp = passiveFtp_->isChecked();

    v.autoAdd = autoAdd_->isChecked();
    v.addSilently = addToList_->isChecked();
    v.addToQueue = addToQueue_->isChecked();
    v.browserCatch = browserCatch_->isChecked();
    v.contextMenu = contextMenu_->isChecked();
    v.openCancelled = openCancelled_->isChecked();
    v.ctrlAltOnly = ctrlAltOnly_->isChecked();
    v.fileInfoWindow = fileInfo_->isChecked();
    v.cookies = cookies_->isChecked();
    v.clipboard = clipboard_->isChecked();
    v.acceptTypes = acceptTypes_->isChecked();
    // The box text goes to whichever list is chosen, and otherTypes_ fills the other, undoing the
    // swap done in fill.
    v.acceptingTypes = v.acceptTypes ? types_->toPlainText() : otherTypes_;
    v.ignoringTypes = v.acceptTypes ? otherTypes_ : types_->toPlainText();

    v.doubleClickAction = doubleClick_->checkedId();
    v.sounds = sounds_->isChecked();
    v.toTray = toTray_->isChecked();
    v.splash = splash_->isChecked();
    v.xMinimises = xMinimises_->isChecked();
    v.logLimit = logLimit_->value();
    v.historyIndex = history_->currentIndex();

    v.autoConfirm = autoConfirm_->isChecked();
    v.confirmSeconds = confirmSeconds_->value();
    for (size_t i = 0; i < confirm_.size(); ++i)
        v.confirm[i] = confirm_[i]->isChecked();
    // Carries the reset made by resetConfirmations until the next successful apply clears it.
    v.confirmationsReset = confirmationsReset_;
    return v;
}

// Only marks the dialog as changed; nothing it affects changes which fields take input.
void TdlgOptions::soundsClosed() {
    apply_->setEnabled(true);
}

// Edits made by the program while filling_ is set are ignored. Every other edit enables Apply and
// recomputes which fields take input.
void TdlgOptions::changed() {
    if (filling_) return;
    apply_->setEnabled(true);
    updateEnabling();
}

void TdlgOptions::updateEnabling() {
    // Enabling is derived from a full collect() each time, so the rules live in OptionsEnabling
    // rather than in the signal handlers. The browse button follows the open-command field.
    const OptionsEnabling on(collect());
    retries_->setEnabled(on.retries);
    agents_->setEnabled(on.userAgentList);
    agent_->setEnabled(on.userAgentText);
    speed_->setEnabled(on.speedLimit);
    setEnabledAll(dialFields_, on.dialFields);
    setEnabledAll(externalFields_, on.externalDialerFields);
    exitAt_->setEnabled(on.exitAt);
    shutdownOnExit_->setEnabled(on.shutdownOnExit);
    hibernate_->setEnabled(on.hibernate);
    hangUpAt_->setEnabled(on.hangUpAt);
    pauseTime_->setEnabled(on.pauseTime);
    descriptionName_->setEnabled(on.descriptionName);
    openCommand_->setEnabled(on.openCommand);
    openBrowse_->setEnabled(on.openCommand);
    for (size_t i = 0; i < proxies_.size(); ++i)
        setEnabledAll(proxies_[i].fields, on.proxyFields[i]);
    ntlm_->setEnabled(on.ntlm);
    addToList_->setEnabled(on.addMode);
    saveAs_->setEnabled(on.addMode);
    addToQueue_->setEnabled(on.addToQueue);
    confirmSeconds_->setEnabled(on.confirmSeconds);
}

void TdlgOptions::speedModeChosen(int mode) {
    // Saves the outgoing mode's widget values into its slots before switching. For example, with
    // mode 0 showing 64, choosing mode 1 stores 64 in limitKb_[0] and shows limitKb_[1]. The
    // widgets are then set with filling_ raised so their own signals do not re-enter. The previous
    // filling_ is restored, and a single changed() follows, which does nothing if this ran during
    // a fill.
    limitKb_[static_cast<size_t>(shownSpeedMode_)] = speed_->value();
    limitOn_[static_cast<size_t>(shownSpeedMode_)] = limitSpeed_->isChecked();
    shownSpeedMode_ = mode;
    const bool wasFilling = filling_;
    filling_ = true;
    limitSpeed_->setChecked(limitOn_[static_cast<size_t>(mode)]);
    speed_->setValue(limitKb_[static_cast<size_t>(mode)]);
    filling_ = wasFilling;
    changed();
}

void TdlgOptions::fileTypesChosen(bool accept) {
    // Ignored during fill, which sets the box text itself. Otherwise the box text and otherTypes_
    // trade places, so each of the two lists keeps its own text across mode flips.
    if (filling_) return;
    // The box shows the chosen list; the other keeps its own text.
    const QString shown = types_->toPlainText();
    Q_UNUSED(accept);
    types_->setPlainText(otherTypes_);
    otherTypes_ = shown;
}

// --- Pages and help -------------------------------------------------------------------------

OptionsPage TdlgOptions::currentPage() const {
    // Finds the page whose widget the stack shows; with no match it answers kConnection.
    QWidget* shown = stack_->currentWidget();
    for (const PageInfo& info : pages_)
        if (info.widget == shown) return info.page;
    return OptionsPage::kConnection;
}

void TdlgOptions::showPage(OptionsPage page) {
    // Sets the stack and the title first, then selects the tree node. The tree's change signal
    // reaches treeSelectionChanged, which finds the page already current and stops there instead
    // of recursing.
    for (const PageInfo& info : std::as_const(pages_))
        if (info.page == page) {
            stack_->setCurrentWidget(info.widget);
            title_->setText(info.title);
        }
    // The tree follows; its change finds the page shown already.
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if ((*it)->data(0, kPageRole).toInt() == static_cast<int>(page)) {
            tree_->setCurrentItem(*it);
            break;
        }
    // The first time the dial-up page opens, a single request for the system's dial profiles goes
    // out; the answer comes back through setDialProfiles.
    if (page == OptionsPage::kDialUp && !dialProfilesAsked_) {
        dialProfilesAsked_ = true;
        emit dialProfilesWanted();
    }
}

// Refills the dial-entry list without counting as an edit. The chosen entry stays selectable even
// when the system's list lacks it, and the missing-profiles note shows when found is false.
void TdlgOptions::setDialProfiles(const QStringList& names, bool found) {
    const bool wasFilling = filling_;
    filling_ = true;
    const QString chosen = dialEntry_->currentText();
    dialEntry_->clear();
    dialEntry_->addItems(names);
    if (!chosen.isEmpty() && !names.contains(chosen)) dialEntry_->addItem(chosen);
    dialEntry_->setCurrentText(chosen);
    filling_ = wasFilling;
    dialMissing_->setVisible(!found);
}

// Empty text for a page that was never added.
QString TdlgOptions::pageTitle(OptionsPage page) const {
    for (const PageInfo& info : pages_)
        if (info.page == page) return info.title;
    return {};
}

// Help topic of the shown page; empty if that page has no entry.
QString TdlgOptions::helpTopic() const {
    const OptionsPage page = currentPage();
    for (const PageInfo& info : pages_)
        if (info.page == page) return info.help;
    return {};
}

void TdlgOptions::treeSelectionChanged() {
    QTreeWidgetItem* item = tree_->currentItem();
    if (!item) return;
    // A group shows its first page.
    while (item->data(0, kPageRole).toInt() < 0 && item->childCount() > 0)
        item = item->child(0);
    const int page = item->data(0, kPageRole).toInt();
    if (page >= 0 && page != static_cast<int>(currentPage()))
        showPage(static_cast<OptionsPage>(page));
}

// --- Applying -------------------------------------------------------------------------------

bool TdlgOptions::apply() {
    // On a failed check the offending page and field are shown, Apply stays enabled and nothing is
    // emitted.
    const OptionsValues values = collect();
    if (const std::optional<OptionsFailure> failure = checkOptions(values)) {
        focusFailure(*failure);
        return false;
    }
    // Onto the settings in force: what other windows changed meanwhile and no page shows stays.
    const TDataRec previous = *CurrentSettings();
    // Only the fields the pages hold are written over a copy of the settings in force.
    TDataRec record = previous;
    values.applyTo(record);
    // The autostart entry is written only when the box differs from its last known state. If the
    // write fails, a warning shows but the apply still succeeds, and the known state stays
    // unchanged so the next apply tries again.
    if (autostart_->isChecked() != autostartAtOpening_) {
        QString error;
        if (AutostartEntry::setEnabled(autostartFile_, autostart_->isChecked(),
                                       QApplication::applicationFilePath(), &error))
            autostartAtOpening_ = autostart_->isChecked();
        else
            QMessageBox::warning(this, windowTitle(), error);
    }
    // The reset flag is cleared here so a confirmations reset is reported in one apply only.
    confirmationsReset_ = false;
    apply_->setEnabled(false);
    // Both records go out so receivers can act on what actually changed.
    emit settingsApplied(record, previous);
    return true;
}

void TdlgOptions::done(int result) {
    // OK with unapplied changes applies first, and a failed check keeps the dialog open. Cancel,
    // or OK with Apply disabled, closes straight away.
    if (result == QDialog::Accepted && apply_->isEnabled() && !apply()) return;
    QDialog::done(result);
}

void TdlgOptions::focusFailure(const OptionsFailure& failure) {
    showPage(failure.page);
    // Dial-up failures focus the external dial command. Every other page is treated as a proxy
    // page, mapped to slot 0, 1 or 2, where the address or the port field takes focus.
    QWidget* field = externalDial_;
    if (failure.page != OptionsPage::kDialUp) {
        const size_t index = failure.page == OptionsPage::kHttpProxy   ? 0
                             : failure.page == OptionsPage::kRtspProxy ? 1
                                                                       : 2;
        field = failure.field == OptionsFailure::kProxyAddress
                    ? static_cast<QWidget*>(proxies_[index].address)
                    : proxies_[index].port;
    }
    field->setFocus();
    // The message is the C library's text for EINVAL, shown without a nested loop and deleted when
    // closed.
    auto* box = new QMessageBox(QMessageBox::Critical, pageTitle(failure.page),
                                QString::fromStdString(std::generic_category().message(EINVAL)),
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// --- Buttons inside the pages ---------------------------------------------------------------

void TdlgOptions::browseProgram(QLineEdit* target, int titleMessage) {
    // Lets the user pick an existing executable, with directories listed for navigating. The
    // chosen path is passed through programWord and gets " %1" appended before it goes into the
    // target field.
    auto* dialog = new QFileDialog(this, Msg(titleMessage));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setFilter(QDir::Files | QDir::Executable | QDir::AllDirs | QDir::NoDotAndDotDot);
    connect(dialog, &QFileDialog::fileSelected, this, [target](const QString& path) {
        target->setText(programWord(path) + QStringLiteral(" %1"));
    });
    dialog->open();
}

void TdlgOptions::setAntivirusScan() {
    // Two steps: pick the program, then type its parameters. Only OK in the second step switches
    // opening on and writes "<program> %1 <parameters>", with the parameters trimmed and left out
    // when blank. Cancelling either step changes nothing.
    auto* dialog = new QFileDialog(this, Msg(252));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setFilter(QDir::Files | QDir::Executable | QDir::AllDirs | QDir::NoDotAndDotDot);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& program) {
        auto* input = new QInputDialog(this);
        input->setAttribute(Qt::WA_DeleteOnClose);
        input->setWindowTitle(Msg(253));
        input->setLabelText(Msg(254));
        connect(input, &QInputDialog::textValueSelected, this,
                [this, program](const QString& parameters) {
                    openComplete_->setChecked(true);
                    QString command = programWord(program) + QStringLiteral(" %1");
                    if (!parameters.trimmed().isEmpty()) command += u' ' + parameters.trimmed();
                    openCommand_->setText(command);
                });
        input->open();
    });
    dialog->open();
}

void TdlgOptions::autoDetectProxies() {
    // Sources are tried in order. Environment variables come first. Next, the KDE file is used on
    // a KDE desktop where that file exists, or whenever gsettings cannot be found (and if both are
    // missing, an empty detection produces the "nothing found" note). Otherwise GNOME's settings
    // are read through gsettings.
    const ProxyDetection fromEnvironment =
        detectProxyFromEnvironment(QProcessEnvironment::systemEnvironment());
    if (fromEnvironment.kind != ProxyDetection::kNothing)
        return showProxyDetection(fromEnvironment);

    const QString kde =
        QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("kioslaverc"));
    const bool onKde =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1StringView("KDE"));
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if ((onKde && !kde.isEmpty()) || gsettings.isEmpty())
        return showProxyDetection(kde.isEmpty() ? ProxyDetection{} : detectProxyFromKde(kde));

    // GNOME's settings come from its own tool, without waiting for it here.
    auto* process = new QProcess(this);
    // Shared end of the gsettings run. ran is false when the tool failed to start, crashed or
    // exited non-zero. An empty GNOME result falls back to the KDE file when one exists.
    const auto finish = [this, process, kde](bool ran) {
        process->deleteLater();
        ProxyDetection found;
        if (ran) found = detectProxyFromGnome(QString::fromUtf8(process->readAllStandardOutput()));
        if (found.kind == ProxyDetection::kNothing && !kde.isEmpty())
            found = detectProxyFromKde(kde);
        showProxyDetection(found);
    };
    connect(process, &QProcess::finished, this, [finish](int code, QProcess::ExitStatus status) {
        finish(status == QProcess::NormalExit && code == 0);
    });
    // A tool that cannot start never emits finished, so this is its only route to finish. Other
    // errors are left to finished.
    connect(process, &QProcess::errorOccurred, this, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) finish(false);
    });
    process->start(gsettings,
                   {QStringLiteral("list-recursively"), QStringLiteral("org.gnome.system.proxy")});
}

void TdlgOptions::showProxyDetection(const ProxyDetection& detection) {
    // Found settings are written into a fresh collect and refilled into the widgets. fill
    // suppresses change handling, so changed() is called explicitly to enable Apply.
    if (detection.kind == ProxyDetection::kNoProxy || detection.kind == ProxyDetection::kProxies) {
        OptionsValues values = collect();
        detection.applyTo(values);
        fill(values);
        changed();
        return;
    }
    // A configuration script or an empty detection cannot fill the fields, so the user only gets a
    // note.
    const QString text =
        detection.kind == ProxyDetection::kScript
            ? tr("The system chooses its proxy with an automatic configuration script (%1). "
                 "Vantrel does not run such scripts: please enter the proxy it names by hand.")
                  .arg(detection.script)
            : tr("No proxy settings were found in the environment or the desktop's settings.");
    auto* box = new QMessageBox(QMessageBox::Information, pageTitle(OptionsPage::kHttpProxy), text,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TdlgOptions::restoreDefaultTypes() {
    // After a Yes, the dialog switches to accept mode before the default list goes into the box,
    // so the box ends up showing the defaults. The text change itself enables Apply.
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Vantrel"), Msg(299),
                                QMessageBox::Yes | QMessageBox::No, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this](int answer) {
        if (answer != QMessageBox::Yes) return;
        if (!acceptTypes_->isChecked()) acceptTypes_->setChecked(true);
        types_->setPlainText(TDataRec{}.AcceptingTypes);
    });
    box->open();
}

void TdlgOptions::resetConfirmations() {
    // After a Yes, every confirmation is ticked, auto-confirm is switched on with a 30-second
    // count-down, and the reset is flagged for collect. changed() is called explicitly so Apply is
    // enabled and the flag reaches apply() even when no box actually changed.
    auto* box = new QMessageBox(QMessageBox::Question, windowTitle(), Msg(305),
                                QMessageBox::Yes | QMessageBox::No, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this](int answer) {
        if (answer != QMessageBox::Yes) return;
        for (QCheckBox* item : confirm_)
            item->setChecked(true);
        autoConfirm_->setChecked(true);
        confirmSeconds_->setValue(30);
        confirmationsReset_ = true;
        changed();
    });
    box->open();
}

}  // namespace vantrel
