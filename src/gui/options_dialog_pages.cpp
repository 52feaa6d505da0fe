/*
 * Builds each page of the options dialog as a widget and keeps its controls in member pointers,
 * which fill() loads and collect() reads, so every build function must run before either is
 * called. Each page is created without a parent and returned for the caller to place in the page
 * stack. Button groups are QObjects parented to the dialog rather than to a page, and their button
 * ids are the numbers the settings use. A few connections carry behaviour inside a page: default
 * values when a box is ticked, the speed-mode and file-type swaps, and the page buttons. Lambdas
 * that write a value check filling_, so loading settings does not overwrite what was loaded.
 */
#include "gui/options_dialog.h"

// The pages of the options dialog: their controls and the buttons inside them.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "common/message_table.h"

namespace vantrel {

namespace {

// The speed modes as the page lists them (High first) and as SpeedMode numbers them.
constexpr int kSpeedModes[] = {3, 2, 1, 0};

// The suffix is added after a space, so spinBox(5, 10000, "KB") shows "5 KB". An empty suffix adds
// nothing, not even the space. The range also clamps any value fill() puts in, so a stored value
// outside it is silently moved to the nearest end.
QSpinBox* spinBox(int minimum, int maximum, const QString& suffix, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setRange(minimum, maximum);
    if (!suffix.isEmpty()) box->setSuffix(u' ' + suffix);
    return box;
}

// A page: its controls top to bottom, with the rest of the height left empty.
QVBoxLayout* pageLayout(QWidget* page) {
    // Zero margins let the page's group boxes line up with the stack's edges. Each builder adds
    // its own trailing stretch (or stretch factor) after its controls.
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// The layout is returned without a parent; addLayout() or setLayout() by the caller takes
// ownership. With stretch true, the trailing stretch keeps the widgets at their natural width on
// the left instead of spreading them across the row.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets, bool stretch = true) {
    auto* layout = new QHBoxLayout;
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    if (stretch) layout->addStretch();
    return layout;
}

// Password echo hides the characters on screen only; text() still returns them in full for
// collect().
QLineEdit* passwordEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// The id is the number the group reports for this button through checkedId() and idClicked, so ids
// within one group must be distinct. The button keeps the visual parent it is given, while the
// group only handles exclusivity and ids.
QRadioButton* radio(QButtonGroup* group, int id, const QString& text, QWidget* parent) {
    auto* button = new QRadioButton(text, parent);
    group->addButton(button, id);
    return button;
}

}  // namespace

// --- Pages ----------------------------------------------------------------------------------

QWidget* TdlgOptions::buildConnectionPage() {
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    auto* threads = new QGroupBox(tr("Threads and connections"), page);
    auto* form = new QFormLayout(threads);
    // Ranges here set what the user can enter: a thread piece is at least 5 KB, time-outs at least
    // 1 second, while the pause between reconnects may be 0.
    minThread_ = spinBox(5, 10000, tr("KB"), threads);
    // The object names give each control a stable name that findChild() can look it up by.
    minThread_->setObjectName(QStringLiteral("edtMinHelpSize"));
    form->addRow(tr("Minimal thread si&ze:"), minThread_);
    httpTimeOut_ = spinBox(1, 10000, tr("sec"), threads);
    httpTimeOut_->setObjectName(QStringLiteral("edtHTTPTimeOut"));
    form->addRow(tr("&HTTP connection time-out:"), httpTimeOut_);
    ftpTimeOut_ = spinBox(1, 10000, tr("sec"), threads);
    ftpTimeOut_->setObjectName(QStringLiteral("edtFTPTimeOut"));
    form->addRow(tr("&FTP connection time-out:"), ftpTimeOut_);
    pause_ = spinBox(0, 10000, tr("sec"), threads);
    pause_->setObjectName(QStringLiteral("edtPause"));
    form->addRow(tr("&Pause between reconnects:"), pause_);
    limitRetries_ = new QCheckBox(tr("&Limit number of retries to:"), threads);
    limitRetries_->setObjectName(QStringLiteral("cbAttempts"));
    // 0 to 10000 retries; the count has meaning next to the "Limit number of retries" box beside
    // it.
    retries_ = spinBox(0, 10000, QString(), threads);
    retries_->setObjectName(QStringLiteral("edtAttempts"));
    form->addRow(limitRetries_, retries_);
    // Ticking the box proposes 10 retries and unticking sets 0. While fill() loads settings
    // (filling_ true), the stored count is kept: a stored 25 with the box ticked stays 25 and is
    // not reset to 10.
    connect(limitRetries_, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_) retries_->setValue(on ? 10 : 0);
    });
    layout->addWidget(threads);

    auto* identity = new QGroupBox(tr("Identification"), page);
    auto* grid = new QGridLayout(identity);
    identifyAs_ = new QRadioButton(tr("Identify &as:"), identity);
    identifyAs_->setObjectName(QStringLiteral("rbIdentifyAs"));
    agents_ = new QComboBox(identity);
    agents_->setObjectName(QStringLiteral("cmbUserAgent"));
    // The combo's rows follow userAgentItems() in order, so a row index is also an index into that
    // list, which the activated handler below relies on.
    for (const UserAgentItem& item : userAgentItems())
        agents_->addItem(item.shown);
    useIdentification_ = new QRadioButton(tr("&Use this identification:"), identity);
    useIdentification_->setObjectName(QStringLiteral("rbUseIdentification"));
    agent_ = new QLineEdit(identity);
    agent_->setObjectName(QStringLiteral("edtUserAgent"));
    grid->addWidget(identifyAs_, 0, 0);
    grid->addWidget(agents_, 0, 1);
    grid->addWidget(useIdentification_, 1, 0);
    grid->addWidget(agent_, 1, 1);
    grid->setColumnStretch(1, 1);
    // activated is emitted only for a user's choice, not for setCurrentIndex(), so fill() can
    // select a row without overwriting agent_. QList::value() returns a default item for an index
    // out of range, which would clear the text.
    connect(agents_, &QComboBox::activated, this,
            [this](int index) { agent_->setText(userAgentItems().value(index).identification); });
    // Switching to "Identify as" with no row selected picks the first row, so the combo is not
    // left blank. Because setCurrentIndex() does not emit activated, agent_ keeps its text until
    // the user picks a row.
    connect(identifyAs_, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !filling_ && agents_->currentIndex() < 0) agents_->setCurrentIndex(0);
    });
    layout->addWidget(identity);
    layout->addStretch();
    return page;
}

QWidget* TdlgOptions::buildSpeedPage() {
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    auto* modes = new QGroupBox(tr("Speed mode"), page);
    auto* modeLayout = new QVBoxLayout(modes);
    // Parented to the dialog, since a QButtonGroup is not a widget and the mode box is only the
    // buttons' visual parent.
    speedModes_ = new QButtonGroup(this);
    const QString names[] = {tr("&High"), tr("&Medium"), tr("&Low"), tr("&Background")};
    // The ids come from kSpeedModes, so the buttons get High 3, Medium 2, Low 1 and Background 0,
    // matching SpeedMode rather than their position on the page.
    for (int i = 0; i < 4; ++i)
        modeLayout->addWidget(radio(speedModes_, kSpeedModes[i], names[i], modes));
    // idClicked fires only on a user's click. It hands the SpeedMode number, such as 1 for Low, to
    // speedModeChosen, while the single limit box and spin box below stand for whichever mode is
    // shown (shownSpeedMode_, with the others held in limitKb_ and limitOn_).
    connect(speedModes_, &QButtonGroup::idClicked, this, &TdlgOptions::speedModeChosen);
    layout->addWidget(modes);

    auto* limit = new QGroupBox(tr("Limit"), page);
    limitSpeed_ = new QCheckBox(tr("Limit download &speed"), limit);
    limitSpeed_->setObjectName(QStringLiteral("cbLimitSpeed"));
    // The top of 32767 KB/s keeps the value within a signed 16-bit number.
    speed_ = spinBox(0, 32767, tr("KB/s"), limit);
    speed_->setObjectName(QStringLiteral("edtSpeed"));
    auto* limitLayout = new QVBoxLayout(limit);
    limitLayout->addLayout(row({limitSpeed_, speed_}));
    auto* hint = new QLabel(tr("The chosen mode becomes the active one. A limit of 0 KB/s lets "
                               "1 KB through each second."),
                            limit);
    hint->setWordWrap(true);
    hint->setForegroundRole(QPalette::PlaceholderText);
    limitLayout->addWidget(hint);
    layout->addWidget(limit);
    layout->addStretch();
    return page;
}

QWidget* TdlgOptions::buildDialUpPage() {
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    auto* dialer = new QGroupBox(page);
    auto* dialLayout = new QVBoxLayout(dialer);
    dialUp_ = new QCheckBox(tr("Enable Vantrel &dialer "), dialer);
    dialUp_->setObjectName(QStringLiteral("cbDialUp"));
    dialLayout->addWidget(dialUp_);
    auto* form = new QFormLayout;
    dialEntry_ = new QComboBox(dialer);
    dialEntry_->setObjectName(QStringLiteral("cmbDialEntry"));
    // Editable, so a connection name can be typed even when no profile list has arrived or
    // NetworkManager is missing.
    dialEntry_->setEditable(true);
    dialLogin_ = new QLineEdit(dialer);
    dialLogin_->setObjectName(QStringLiteral("edtDialLogin"));
    dialPassword_ = passwordEdit(dialer);
    dialPassword_->setObjectName(QStringLiteral("edtDialPassword"));
    dialTries_ = spinBox(0, 10000, tr("times"), dialer);
    dialTries_->setObjectName(QStringLiteral("edtDialTries"));
    dialInterval_ = spinBox(0, 10000, tr("sec"), dialer);
    dialInterval_->setObjectName(QStringLiteral("edtDialInterval"));
    form->addRow(tr("Select &connection:"), dialEntry_);
    form->addRow(tr("Login &name:"), dialLogin_);
    form->addRow(tr("&Password:"), dialPassword_);
    form->addRow(tr("&Retry broken connection:"), dialTries_);
    form->addRow(tr("&Interval between attempts:"), dialInterval_);
    dialLayout->addLayout(form);
    // Hidden until setDialProfiles() reports that NetworkManager was not found. The product name
    // is joined to message 179 from the message table.
    dialMissing_ = new QLabel(QStringLiteral("NetworkManager ") + Msg(179), dialer);
    dialMissing_->setObjectName(QStringLiteral("lblDialMissing"));
    dialMissing_->setWordWrap(true);
    dialMissing_->hide();
    dialLayout->addWidget(dialMissing_);
    // The fields and their labels.
    for (QWidget* field : {static_cast<QWidget*>(dialEntry_), static_cast<QWidget*>(dialLogin_),
                           static_cast<QWidget*>(dialPassword_), static_cast<QWidget*>(dialTries_),
                           static_cast<QWidget*>(dialInterval_)})
        dialFields_ << field << form->labelForField(field);
    layout->addWidget(dialer);

    auto* external = new QGroupBox(page);
    auto* externalLayout = new QVBoxLayout(external);
    externalDialer_ = new QCheckBox(tr("Use &external dialer "), external);
    externalDialer_->setObjectName(QStringLiteral("cbExternalDialer"));
    externalLayout->addWidget(externalDialer_);
    auto* externalForm = new QFormLayout;
    externalDial_ = new QLineEdit(external);
    externalDial_->setObjectName(QStringLiteral("edtExtDialerDial"));
    externalHangUp_ = new QLineEdit(external);
    externalHangUp_->setObjectName(QStringLiteral("edtExtDialerHangup"));
    externalForm->addRow(tr("Command line to &dial:"), externalDial_);
    externalForm->addRow(tr("Command line to &hangup:"), externalHangUp_);
    externalLayout->addLayout(externalForm);
    // The two command fields first, then their labels, all switched with the "Use external dialer"
    // box.
    externalFields_ = {externalDial_, externalHangUp_, externalForm->labelForField(externalDial_),
                       externalForm->labelForField(externalHangUp_)};
    layout->addWidget(external);
    layout->addStretch();
    return page;
}

QWidget* TdlgOptions::buildShutdownPage() {
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    auto* exit = new QGroupBox(tr("Exit"), page);
    auto* exitLayout = new QVBoxLayout(exit);
    exitWhenDone_ = new QCheckBox(tr("&Shutdown program when all downloads are complete"), exit);
    exitWhenDone_->setObjectName(QStringLiteral("cbExitWhenDone"));
    exitAtEnabled_ = new QCheckBox(tr("Shutdown a&t:"), exit);
    exitAtEnabled_->setObjectName(QStringLiteral("cbExitAt"));
    exitAt_ = new QTimeEdit(exit);
    exitAt_->setObjectName(QStringLiteral("tpExitAt"));
    // Hours and minutes only; the seconds part of the QTime is not shown or edited here.
    exitAt_->setDisplayFormat(QStringLiteral("HH:mm"));
    shutdownOnExit_ = new QCheckBox(tr("Shutdown system after &program shutdown"), exit);
    shutdownOnExit_->setObjectName(QStringLiteral("cbShutdownOnExit"));
    hibernate_ = new QCheckBox(tr("&Hibernate the system without exiting the program"), exit);
    hibernate_->setObjectName(QStringLiteral("cbHibernate"));
    exitLayout->addWidget(exitWhenDone_);
    exitLayout->addLayout(row({exitAtEnabled_, exitAt_}));
    exitLayout->addWidget(shutdownOnExit_);
    exitLayout->addWidget(hibernate_);
    layout->addWidget(exit);

    auto* modem = new QGroupBox(tr("Disconnect"), page);
    auto* modemLayout = new QVBoxLayout(modem);
    hangUp_ =
        new QCheckBox(tr("&Disconnect modem connection when all downloads are complete"), modem);
    hangUp_->setObjectName(QStringLiteral("cbHangUp"));
    hangUpAtEnabled_ = new QCheckBox(tr("Disconnect &at:"), modem);
    hangUpAtEnabled_->setObjectName(QStringLiteral("cbHangUpAt"));
    hangUpAt_ = new QTimeEdit(modem);
    hangUpAt_->setObjectName(QStringLiteral("tpHangUpAt"));
    hangUpAt_->setDisplayFormat(QStringLiteral("HH:mm"));
    modemLayout->addWidget(hangUp_);
    modemLayout->addLayout(row({hangUpAtEnabled_, hangUpAt_}));
    layout->addWidget(modem);
    layout->addStretch();
    return page;
}

QWidget* TdlgOptions::buildStartupPage() {
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    auto* queue = new QGroupBox(tr("Queue"), page);
    auto* form = new QFormLayout(queue);
    // At least one download must be allowed to run; the ceiling is 1000.
    maxActive_ = spinBox(1, 1000, QString(), queue);
    maxActive_->setObjectName(QStringLiteral("edtMaxActive"));
    form->addRow(tr("&Maximum active downloads:"), maxActive_);
    queueChoice_ = new QComboBox(queue);
    queueChoice_->setObjectName(QStringLiteral("cmbQueueChoice"));
    // The row order is the index the setting uses: 0 queue position, 1 priority value, 2 do not
    // start the next project.
    queueChoice_->addItems({tr("Download Queue position"), tr("Download Priority value"),
                            tr("Do not start next Project")});
    auto* choiceLabel =
        new QLabel(tr("When download completes, start the next Project &using:"), queue);
    // The long caption takes a full row of its own with the combo on the next row. setBuddy() is
    // needed so the "&u" mnemonic moves focus to the combo, which addRow(QWidget*) does not set
    // up.
    choiceLabel->setBuddy(queueChoice_);
    form->addRow(choiceLabel);
    form->addRow(queueChoice_);
    pauseBeforeNext_ = new QCheckBox(tr("&Pause before the next Project starts"), queue);
    pauseBeforeNext_->setObjectName(QStringLiteral("cbPauseBeforeNext"));
    pauseTime_ = new QTimeEdit(queue);
    pauseTime_->setObjectName(QStringLiteral("tpPauseBeforeNext"));
    // Unlike the exit and disconnect times, this pause shows and edits seconds.
    pauseTime_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    // The checkbox takes the label column, so the time box sits beside it as its field.
    form->addRow(pauseBeforeNext_, pauseTime_);
    layout->addWidget(queue);

    auto* starting = new QGroupBox(tr("Starting"), page);
    auto* startLayout = new QVBoxLayout(starting);
    startAdded_ = new QCheckBox(tr("Automatically start &new downloads"), starting);
    startAdded_->setObjectName(QStringLiteral("cbStartAdded"));
    autoContinue_ =
        new QCheckBox(tr("Automatically start downloads when Vantrel &starts"), starting);
    autoContinue_->setObjectName(QStringLiteral("cbAutoContinue"));
    doNotRestart_ = new QCheckBox(
        tr("Do not restart from &beginning if server does not support resume"), starting);
    doNotRestart_->setObjectName(QStringLiteral("cbDoNotRestart"));
    startLayout->addWidget(startAdded_);
    startLayout->addWidget(autoContinue_);
    startLayout->addWidget(doNotRestart_);
    layout->addWidget(starting);

    auto* exists = new QGroupBox(tr("If the file already exists"), page);
    // Ids 1 to 3 start at 1, not 0. checkedId() gives -1 while no button is checked.
    overwrite_ = new QButtonGroup(this);
    layout->addWidget(exists);
    // The radios are already parented to the group box. setLayout() only arranges them in one
    // left-aligned row.
    exists->setLayout(row({radio(overwrite_, 1, tr("&Overwrite"), exists),
                           radio(overwrite_, 2, tr("Auto&rename"), exists),
                           radio(overwrite_, 3, tr("&Stop"), exists)}));
    layout->addStretch();
    return page;
}

QWidget* TdlgOptions::buildCompletionPage() {
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    auto* done = new QGroupBox(tr("When a download completes"), page);
    auto* grid = new QGridLayout(done);
    fileTime_ = new QCheckBox(tr("&Retrieve file date/time from server"), done);
    fileTime_->setObjectName(QStringLiteral("cbFileDateTime"));
    clear_ = new QCheckBox(tr("&Delete successfully downloaded projects from list"), done);
    clear_->setObjectName(QStringLiteral("cbClear"));
    descriptions_ = new QCheckBox(tr("&Make file with descriptions:"), done);
    descriptions_->setObjectName(QStringLiteral("cbDescript"));
    descriptionName_ = new QLineEdit(done);
    descriptionName_->setObjectName(QStringLiteral("edtDescrName"));
    openComplete_ = new QCheckBox(tr("&Open the file using a program:"), done);
    openComplete_->setObjectName(QStringLiteral("cbOpenComplete"));
    openCommand_ = new QLineEdit(done);
    openCommand_->setObjectName(QStringLiteral("edtOpenCommand"));
    // The placeholder shows the expected form: a program followed by %1, which the hint below
    // explains.
    openCommand_->setPlaceholderText(tr("program %1"));
    openBrowse_ = new QPushButton(tr("&Browse..."), done);
    openBrowse_->setObjectName(QStringLiteral("btnBrowseOpen"));
    auto* antivirus = new QPushButton(tr("&Set antivirus scan"), done);
    antivirus->setObjectName(QStringLiteral("btnAntivirus"));
    grid->addWidget(fileTime_, 0, 0, 1, 3);
    grid->addWidget(clear_, 1, 0, 1, 3);
    grid->addWidget(descriptions_, 2, 0);
    grid->addWidget(descriptionName_, 2, 1, 1, 2);
    grid->addWidget(openComplete_, 3, 0, 1, 3);
    // The command field spans two columns so Browse fits in the third. Column 1 stretches, which
    // widens both this field and the description name field.
    grid->addWidget(openCommand_, 4, 0, 1, 2);
    grid->addWidget(openBrowse_, 4, 2);
    auto* hint = new QLabel(tr("%1 stands for the downloaded file."), done);
    hint->setForegroundRole(QPalette::PlaceholderText);
    grid->addWidget(hint, 5, 0, 1, 2);
    grid->addWidget(antivirus, 5, 2);
    grid->setColumnStretch(1, 1);
    // 251 is the message number browseProgram() is given as its title, and the chosen program goes
    // into openCommand_.
    connect(openBrowse_, &QPushButton::clicked, this, [this] { browseProgram(openCommand_, 251); });
    connect(antivirus, &QPushButton::clicked, this, &TdlgOptions::setAntivirusScan);
    layout->addWidget(done);
    layout->addStretch();
    return page;
}

QWidget* TdlgOptions::buildProxyPage(ProxyPage kind) {
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    // The page kind indexes proxies_, which has three slots, so each ProxyPage value must be 0, 1
    // or 2. Building a page fills the slot for that kind.
    ProxyControls& c = proxies_[static_cast<size_t>(kind)];
    auto* types = new QGroupBox(tr("Proxy type"), page);
    c.type = new QButtonGroup(this);
    // The four shared types get ids 0 to 3. RTSP and FTP each add a fifth type with id 4 (RTSP
    // proxy and User@Site), so only the HTTP page stops at id 3.
    QStringList names{tr("&No proxy"), tr("&HTTP"), tr("SOCKS&4"), tr("SOCKS&5")};
    if (kind == ProxyPage::kRtsp) names << tr("&RTSP");
    if (kind == ProxyPage::kFtp) names << tr("User@&Site");
    // Named after the settings: HTTPUseProxy, RTSPProxAddr, FTPProxPort ...
    const QString prefix = kind == ProxyPage::kHttp   ? QStringLiteral("HTTP")
                           : kind == ProxyPage::kRtsp ? QStringLiteral("RTSP")
                                                      : QStringLiteral("FTP");
    auto* typeLayout = new QHBoxLayout(types);
    for (int i = 0; i < names.size(); ++i) {
        QRadioButton* button = radio(c.type, i, names[i], types);
        // For example, rbHTTPProxy0 for "No proxy" on the HTTP page, and rbFTPProxy4 for
        // User@Site.
        button->setObjectName(QStringLiteral("rb%1Proxy%2").arg(prefix).arg(i));
        typeLayout->addWidget(button);
    }
    typeLayout->addStretch();
    layout->addWidget(types);

    auto* server = new QGroupBox(tr("Proxy server"), page);
    auto* form = new QFormLayout(server);
    c.address = new QLineEdit(server);
    c.address->setObjectName(QStringLiteral("edt%1ProxAddr").arg(prefix));
    // Addresses are cut at 50 characters while typing.
    c.address->setMaxLength(50);
    c.port = new QLineEdit(server);
    c.port->setObjectName(QStringLiteral("edt%1ProxPort").arg(prefix));
    // The validator keeps the text to digits within 0 to 65535 but still accepts an empty field.
    // The field is about ten digits wide, since a port has at most five.
    c.port->setValidator(new QIntValidator(0, 65535, c.port));
    c.port->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
    c.user = new QLineEdit(server);
    c.user->setObjectName(QStringLiteral("edt%1ProxUser").arg(prefix));
    c.password = passwordEdit(server);
    c.password->setObjectName(QStringLiteral("edt%1ProxPswd").arg(prefix));
    form->addRow(tr("Proxy &address:"), c.address);
    form->addRow(tr("Proxy &port:"), c.port);
    form->addRow(tr("&Username:"), c.user);
    form->addRow(tr("Pass&word:"), c.password);
    // Fields first, then their labels, in the same order as on the dialer page.
    c.fields = {c.address, c.port, c.user, c.password};
    for (QWidget* field : {c.address, c.port, c.user, c.password})
        c.fields << form->labelForField(field);
    layout->addWidget(server);

    // NTLM and Auto Detect exist only on the HTTP page, and passive mode only on the FTP page, so
    // ntlm_ and passiveFtp_ are set only when those pages are built.
    if (kind == ProxyPage::kHttp) {
        ntlm_ = new QCheckBox(tr("Use N&TLM authentication"), page);
        ntlm_->setObjectName(QStringLiteral("cbNTLM"));
        layout->addWidget(ntlm_);
        auto* detect = new QPushButton(tr("&Auto Detect"), page);
        detect->setObjectName(QStringLiteral("btnAutoDetect"));
        detect->setToolTip(tr("Take the proxies from the environment or the desktop's settings"));
        connect(detect, &QPushButton::clicked, this, &TdlgOptions::autoDetectProxies);
        layout->addLayout(row({detect}));
    }
    if (kind == ProxyPage::kFtp) {
        passiveFtp_ = new QCheckBox(tr("&FTP passive mode"), page);
        passiveFtp_->setObjectName(QStringLiteral("cbPassiveFTP"));
        layout->addWidget(passiveFtp_);
    }
    layout->addStretch();
    return page;
}

QWidget* TdlgOptions::buildIntegrationPage() {
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    auto* adding = new QGroupBox(tr("New downloads from browsers and the clipboard"), page);
    auto* addLayout = new QVBoxLayout(adding);
    autoAdd_ = new QCheckBox(tr("Use de&fault parameters"), adding);
    autoAdd_->setObjectName(QStringLiteral("cbAutoAdd"));
    addToList_ = new QRadioButton(tr("Add to the &Projects list"), adding);
    addToList_->setObjectName(QStringLiteral("rbAddToList"));
    saveAs_ = new QRadioButton(tr("Show the Save &As dialog"), adding);
    saveAs_->setObjectName(QStringLiteral("rbSaveAs"));
    addToQueue_ = new QCheckBox(tr("Add new Projects to the Download &Queue"), adding);
    addToQueue_->setObjectName(QStringLiteral("cbAddToQueue"));
    addLayout->addWidget(autoAdd_);
    auto* modes = new QVBoxLayout;
    // The left margin of twice the checkbox indicator width indents the two radios under "Use
    // default parameters", so they read as its options.
    modes->setContentsMargins(style()->pixelMetric(QStyle::PM_IndicatorWidth) * 2, 0, 0, 0);
    modes->addWidget(addToList_);
    modes->addWidget(saveAs_);
    addLayout->addLayout(modes);
    addLayout->addWidget(addToQueue_);
    layout->addWidget(adding);
    layout->addStretch();
    return page;
}

QWidget* TdlgOptions::buildBrowsersPage() {
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    auto* browsers = new QGroupBox(tr("Catch downloads in"), page);
    auto* browserLayout = new QVBoxLayout(browsers);
    browserCatch_ =
        new QCheckBox(tr("&Firefox and Chromium (with the Vantrel extension)"), browsers);
    browserCatch_->setObjectName(QStringLiteral("cbBrowserCatch"));
    contextMenu_ = new QCheckBox(tr("Add item to conte&xt menu"), browsers);
    contextMenu_->setObjectName(QStringLiteral("cbContextMenu"));
    browserLayout->addWidget(browserCatch_);
    browserLayout->addWidget(contextMenu_);
    layout->addWidget(browsers);

    auto* behaviour = new QGroupBox(tr("Behaviour"), page);
    auto* behaviourLayout = new QVBoxLayout(behaviour);
    openCancelled_ = new QCheckBox(tr("Open cancelled links in &browser"), behaviour);
    openCancelled_->setObjectName(QStringLiteral("cbOpenCancelled"));
    ctrlAltOnly_ = new QCheckBox(tr("Monitor clicks with Ctrl+&Alt keys only"), behaviour);
    ctrlAltOnly_->setObjectName(QStringLiteral("cbCtrlAlt"));
    fileInfo_ = new QCheckBox(tr("&Retrieve file information from server"), behaviour);
    fileInfo_->setObjectName(QStringLiteral("cbGetInfo"));
    cookies_ = new QCheckBox(tr("Use c&ookies"), behaviour);
    cookies_->setObjectName(QStringLiteral("cbCookies"));
    for (QCheckBox* box : {openCancelled_, ctrlAltOnly_, fileInfo_, cookies_})
        behaviourLayout->addWidget(box);
    layout->addWidget(behaviour);
    layout->addStretch();
    return page;
}

QWidget* TdlgOptions::buildClipboardPage() {
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    clipboard_ = new QCheckBox(tr("Monitor &clipboard"), page);
    clipboard_->setObjectName(QStringLiteral("cbClipboard"));
    layout->addWidget(clipboard_);
    auto* hint = new QLabel(tr("Addresses of files of the accepted types are offered for download "
                               "when they are copied."),
                            page);
    hint->setWordWrap(true);
    hint->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(hint);
    layout->addStretch();
    return page;
}

QWidget* TdlgOptions::buildFileTypesPage() {
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    acceptTypes_ = new QRadioButton(tr("&Accept these file types"), page);
    acceptTypes_->setObjectName(QStringLiteral("rbAcceptTypes"));
    ignoreTypes_ = new QRadioButton(tr("Ig&nore these file types"), page);
    ignoreTypes_->setObjectName(QStringLiteral("rbIgnoreTypes"));
    types_ = new QPlainTextEdit(page);
    types_->setObjectName(QStringLiteral("memTypes"));
    auto* defaults = new QPushButton(tr("&Default types"), page);
    defaults->setObjectName(QStringLiteral("btnDefaultTypes"));
    layout->addWidget(acceptTypes_);
    layout->addWidget(ignoreTypes_);
    // Stretch factor 1 gives the type list all spare height, which is why this page adds no
    // trailing stretch.
    layout->addWidget(types_, 1);
    layout->addLayout(row({defaults}));
    // Only acceptTypes_ is connected: the two radios share a parent and so are auto-exclusive, and
    // acceptTypes_ emits toggled both when it is checked (true) and when ignoreTypes_ is checked
    // (false). fileTypesChosen() then swaps the list shown with otherTypes_.
    connect(acceptTypes_, &QRadioButton::toggled, this, &TdlgOptions::fileTypesChosen);
    connect(defaults, &QPushButton::clicked, this, &TdlgOptions::restoreDefaultTypes);
    return page;
}

QWidget* TdlgOptions::buildAdvancedPage() {
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    auto* click = new QGroupBox(tr("Double-click on a Project list item to:"), page);
    doubleClick_ = new QButtonGroup(this);
    auto* clickLayout = new QVBoxLayout(click);
    // Ids 0 to 2 in the order shown: properties, open file, start download.
    clickLayout->addWidget(radio(doubleClick_, 0, tr("Open &Properties dialog"), click));
    clickLayout->addWidget(radio(doubleClick_, 1, tr("Open Downloaded &file"), click));
    clickLayout->addWidget(radio(doubleClick_, 2, tr("&Start Project download"), click));
    layout->addWidget(click);

    auto* program = new QGroupBox(tr("Program"), page);
    auto* programLayout = new QVBoxLayout(program);
    sounds_ = new QCheckBox(tr("&Enable sounds"), program);
    sounds_->setObjectName(QStringLiteral("cbSounds"));
    toTray_ = new QCheckBox(tr("&Minimize to system tray on start"), program);
    toTray_->setObjectName(QStringLiteral("cbToTray"));
    splash_ = new QCheckBox(tr("&Display startup screen"), program);
    splash_->setObjectName(QStringLiteral("cbSplash"));
    autostart_ = new QCheckBox(tr("&Load at start-up"), program);
    autostart_->setObjectName(QStringLiteral("cbAutostart"));
    xMinimises_ = new QCheckBox(tr("Closing the &window minimizes Vantrel"), program);
    xMinimises_->setObjectName(QStringLiteral("cbXButton"));
    auto* soundsSetup = new QPushButton(tr("Set&up sounds"), program);
    soundsSetup->setObjectName(QStringLiteral("btnSetupSounds"));
    // Connected straight to the dialog's own signal, so a click only emits soundsSetupWanted().
    // The receiver opens the sounds window and later calls soundsClosed().
    connect(soundsSetup, &QPushButton::clicked, this, &TdlgOptions::soundsSetupWanted);
    auto* soundsRow = new QHBoxLayout;
    soundsRow->addWidget(sounds_);
    soundsRow->addStretch();
    soundsRow->addWidget(soundsSetup);
    programLayout->addLayout(soundsRow);
    for (QCheckBox* box : {toTray_, splash_, autostart_, xMinimises_})
        programLayout->addWidget(box);
    layout->addWidget(program);

    auto* limits = new QGroupBox(tr("Limits"), page);
    auto* form = new QFormLayout(limits);
    // Steps of 100 lines, from 1 to 30000.
    logLimit_ = spinBox(1, 30000, tr("lines"), limits);
    logLimit_->setObjectName(QStringLiteral("edtLogLimit"));
    logLimit_->setSingleStep(100);
    history_ = new QComboBox(limits);
    history_->setObjectName(QStringLiteral("cmbHistory"));
    // The row index is the stored choice, from 0 (one month) to 5 (no limit).
    history_->addItems({tr("Month"), tr("3 month"), tr("Half year"), tr("Year"), tr("No history"),
                        tr("No limit")});
    form->addRow(tr("Set l&og limit to:"), logLimit_);
    form->addRow(tr("Set download &history limit to:"), history_);
    layout->addWidget(limits);
    layout->addStretch();
    return page;
}

QWidget* TdlgOptions::buildConfirmationsPage() {
    auto* page = new QWidget;
    auto* layout = pageLayout(page);
    autoConfirm_ = new QCheckBox(tr("Auto &confirm after"), page);
    autoConfirm_->setObjectName(QStringLiteral("cbAutoConfirm"));
    // At least 1 second, so automatic confirmation can never happen at once.
    confirmSeconds_ = spinBox(1, 32767, tr("sec"), page);
    confirmSeconds_->setObjectName(QStringLiteral("edtConfirmTimeOut"));
    layout->addLayout(row({autoConfirm_, confirmSeconds_}));
    auto* ask = new QGroupBox(tr("Ask confirmation when performing actions"), page);
    auto* askLayout = new QVBoxLayout(ask);
    const QString names[] = {tr("When deleting a &project"),
                             tr("When deleting &multiple projects"),
                             tr("When deleting &history item"),
                             tr("When &restarting complete downloaded file from beginning"),
                             tr("When deleting downloaded &file from disk"),
                             tr("On program e&xit"),
                             tr("On mo&dem connection hang up"),
                             tr("When &adding previously loaded URL"),
                             tr("On computer shut do&wn")};
    // The nine captions line up with the nine slots of confirm_ and with the first nine entries of
    // confirmationItems(), which supply the object name suffix. The three must stay in the same
    // order.
    for (size_t i = 0; i < confirm_.size(); ++i) {
        confirm_[i] = new QCheckBox(names[i], ask);
        confirm_[i]->setObjectName(QStringLiteral("cbConfirm%1").arg(confirmationItems()[i]));
        askLayout->addWidget(confirm_[i]);
    }
    layout->addWidget(ask);
    auto* reset = new QPushButton(tr("&Reset"), page);
    reset->setObjectName(QStringLiteral("btnResetConfirmations"));
    // resetConfirmations() is the slot behind the Reset button; confirmationsReset_ in the dialog
    // belongs with it.
    connect(reset, &QPushButton::clicked, this, &TdlgOptions::resetConfirmations);
    layout->addLayout(row({reset}));
    layout->addStretch();
    return page;
}

}  // namespace vantrel
