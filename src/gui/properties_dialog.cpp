/*
 * Edits a private download job in a four-tab dialog: General, Passwords, Scheduler and Log. The
 * widgets are filled from job_ once, on the first show. While the user types, an edited address
 * keeps the proposed file name and a matching comment in step with it. OK or Start runs
 * checkClosing first. If a check fails, the dialog stays open on the offending page. Otherwise
 * storeIntoJob writes the widgets back and records what differs from the snapshot taken at fill
 * time, and storeHistories promotes the typed history entries.
 */
#include "gui/properties_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "common/message_table.h"
#include "common/settings_record.h"
#include "engine/download_job.h"
#include "protocols/link_file_name.h"
#include "shell/address_text.h"
#include "shell/identity.h"
#include "shell/properties_closing.h"
#include "shell/schedule_fields.h"

namespace vantrel {

namespace {

// The page indices used by refuse depend on the order in which the constructor adds the tabs:
// General, Passwords, Scheduler, Log.
constexpr int kGeneralPage = 0;
constexpr int kSchedulerPage = 2;
// Used when no name can be proposed, and addressChanged replaces it as soon as any non-empty name
// is proposed.
const QString kPlaceholderName = QStringLiteral("download.dat");

// NoInsert keeps typed text out of the list, and index -1 leaves nothing selected, so only
// storeHistories ever changes a history.
QComboBox* historyBox(const EntryHistory& history, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(history.entries());
    box->setCurrentIndex(-1);
    return box;
}

// Keeps everything up to and including the last '/', so "dl/a/b.zip" gives "dl/a/". A path with no
// slash gives an empty string, because lastIndexOf returns -1.
QString folderPart(const QString& path) {
    return path.left(path.lastIndexOf(u'/') + 1);
}

}  // namespace

// The build order below fixes the tab indices. job_ starts as a blank job until the caller assigns
// one through job().
TdlgProp::TdlgProp(std::shared_ptr<const TDataRec> settings, Histories histories,
                   QWidget* parent)
    : QDialog(parent),
      job_(std::make_unique<TDClass>()),
      settings_(std::move(settings)),
      histories_(std::move(histories)) {
    setObjectName(QStringLiteral("dlgProp"));
    setWindowTitle(Msg(258));

    tabs_ = new QTabWidget(this);
    buildGeneralPage();
    buildPasswordsPage();
    buildSchedulerPage();
    buildLogPage();

    auto* help = new QPushButton(style()->standardIcon(QStyle::SP_DialogHelpButton), QString(), this);
    help->setObjectName(QStringLiteral("btnHelp"));
    help->setToolTip(tr("Help"));
    setAsDefault_ = new QCheckBox(tr("Set as &Default"), this);
    setAsDefault_->setObjectName(QStringLiteral("cbSetAsDefault"));
    auto* buttons = new QDialogButtonBox(this);
    start_ = buttons->addButton(tr("&Start"), QDialogButtonBox::ActionRole);
    start_->setObjectName(QStringLiteral("btnStart"));
    ok_ = buttons->addButton(QDialogButtonBox::Ok);
    ok_->setObjectName(QStringLiteral("btnOK"));
    ok_->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    // Start and OK both go through done(), which validates the input before anything is stored.
    connect(start_, &QPushButton::clicked, this, [this] { done(kStart); });
    connect(ok_, &QPushButton::clicked, this, [this] { done(kOk); });
    connect(buttons, &QDialogButtonBox::rejected, this, &TdlgProp::reject);

    auto* below = new QHBoxLayout;
    below->addWidget(help);
    below->addWidget(setAsDefault_);
    below->addStretch();
    below->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(below);
}

TdlgProp::~TdlgProp() = default;

// Leaves job_ empty. job() and the slots that read job_ dereference it, so call this only once the
// dialog is finished with.
std::unique_ptr<TDClass> TdlgProp::takeJob() {
    return std::move(job_);
}

void TdlgProp::buildGeneralPage() {
    auto* page = new QWidget(tabs_);
    auto* group = new QGroupBox(tr(" General project properties"), page);
    auto* form = new QFormLayout(group);

    address_ = new QLineEdit(QStringLiteral("http://"), group);
    address_->setObjectName(QStringLiteral("edtURL"));
    form->addRow(tr("&URL:"), address_);
    comment_ = new QLineEdit(group);
    comment_->setObjectName(QStringLiteral("edtComment"));
    form->addRow(tr("&Comment:"), comment_);
    category_ = new QComboBox(group);
    category_->setObjectName(QStringLiteral("cmbCategory"));
    form->addRow(tr("&Category:"), category_);
    // Until setCategories is called, the only entry is "All Projects" with id 0, which is also the
    // fallback fillFromJob picks for an unknown category.
    setCategories({{0, tr("All Projects"), QString()}});

    path_ = historyBox(histories_.path, group);
    path_->setObjectName(QStringLiteral("edtPath"));
    folderButton_ = new QPushButton(style()->standardIcon(QStyle::SP_DirOpenIcon), QString(), group);
    folderButton_->setObjectName(QStringLiteral("sbFolder"));
    folderButton_->setToolTip(tr("Select folder"));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(path_, 1);
    pathRow->addWidget(folderButton_);
    pathLabel_ = new QLabel(tr("Save &as:"), group);
    pathLabel_->setBuddy(path_);
    form->addRow(pathLabel_, pathRow);

    threads_ = new QSpinBox(group);
    threads_->setObjectName(QStringLiteral("edtThreads"));
    threads_->setRange(1, TDClass::kMaxThreads);
    threads_->setValue(10);
    priority_ = new QComboBox(group);
    priority_->setObjectName(QStringLiteral("cmbPriority"));
    // Combo index i stands for priority 4 - i, so High is 4 and Do Not Load is 0, matching
    // fillFromJob and storeIntoJob.
    priority_->addItems({tr("High"), tr("Medium"), tr("Normal"), tr("Low"), tr("Do Not Load")});
    priorityLabel_ = new QLabel(tr("Priority:"), group);
    priorityLabel_->setBuddy(priority_);
    auto* numbers = new QHBoxLayout;
    numbers->addWidget(threads_);
    numbers->addSpacing(fontMetrics().averageCharWidth() * 4);
    numbers->addWidget(priorityLabel_);
    numbers->addWidget(priority_);
    numbers->addStretch();
    form->addRow(tr("Threads:"), numbers);
    doNotLoad_ = new QCheckBox(tr("Do not load this Project automatically"), group);
    doNotLoad_->setObjectName(QStringLiteral("cbDoNotLoad"));
    form->addRow(doNotLoad_);
    preview_ = new QCheckBox(tr("Enable archives &preview"), group);
    preview_->setObjectName(QStringLiteral("cbPreview"));
    form->addRow(preview_);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addStretch();
    tabs_->addTab(page, tr(" General "));

    // textEdited fires only for user edits, not for setText, so filling the dialog never runs
    // addressChanged.
    connect(address_, &QLineEdit::textEdited, this, &TdlgProp::addressChanged);
    // editTextChanged also fires on programmatic changes, so the filled_ gate keeps fillFromJob's
    // own changes from counting as typing.
    connect(path_, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (filled_) pathEdited(text);
    });
    connect(folderButton_, &QPushButton::clicked, this, &TdlgProp::chooseFolder);
    // The category's folder is kept in Qt::UserRole + 1, and a category without one leaves the
    // path alone. The setEditText below runs pathEdited, so choosing a category marks the path as
    // typed.
    connect(category_, &QComboBox::activated, this, [this] {
        const QString folder = category_->currentData(Qt::UserRole + 1).toString();
        if (folder.isEmpty()) return;
        folder_ = folder;
        path_->setEditText(folder_ + fileName_);
    });
}

void TdlgProp::buildPasswordsPage() {
    auto* page = new QWidget(tabs_);
    auto* group = new QGroupBox(tr("Server Authorization (Leave Blank If Not Required) "), page);
    auto* form = new QFormLayout(group);
    user_ = historyBox(histories_.user, group);
    user_->setObjectName(QStringLiteral("edtCUserName"));
    form->addRow(tr("User &name"), user_);
    password_ = new QLineEdit(group);
    password_->setObjectName(QStringLiteral("edtCPassword"));
    password_->setEchoMode(QLineEdit::Password);
    form->addRow(tr("&Password"), password_);

    refererBox_ = new QGroupBox(tr("Use custom &referer "), page);
    refererBox_->setCheckable(true);
    referer_ = historyBox(histories_.referer, refererBox_);
    referer_->setObjectName(QStringLiteral("edtReferer"));
    (new QVBoxLayout(refererBox_))->addWidget(referer_);
    connect(refererBox_, &QGroupBox::toggled, this, [this](bool on) {
        // Turning the custom referer on with an empty field offers the job's stored referer.
        if (on && referer_->currentText().isEmpty()) referer_->setEditText(job_->Referer);
    });
    // Assigning filled_ means edits made before the first fill never count as typing.
    connect(user_, &QComboBox::editTextChanged, this, [this] { userTyped_ = filled_; });
    connect(referer_, &QComboBox::editTextChanged, this, [this] { refererTyped_ = filled_; });

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addWidget(refererBox_);
    layout->addStretch();
    tabs_->addTab(page, tr(" Passwords "));
}

void TdlgProp::buildSchedulerPage() {
    schedulerPage_ = new QWidget(tabs_);
    scheduleBox_ = new QGroupBox(tr("&Enable"), schedulerPage_);
    scheduleBox_->setCheckable(true);
    auto* form = new QFormLayout(scheduleBox_);
    interval_ = new QComboBox(scheduleBox_);
    interval_->setObjectName(QStringLiteral("cbIntervals"));
    // The index is stored as SchedMode, and index 2, Weekly, is treated specially in monthChanged.
    interval_->addItems(
        {tr("Once"), tr("Daily"), tr("Weekly"), tr("Monthly"), tr("Yearly"), tr("Every")});
    form->addRow(tr("&Start downloading"), interval_);
    time_ = new QTimeEdit(scheduleBox_);
    time_->setObjectName(QStringLiteral("TimePicker"));
    time_->setDisplayFormat(QStringLiteral("HH:mm"));
    timeLabel_ = new QLabel(Msg(260), scheduleBox_);
    timeLabel_->setBuddy(time_);
    form->addRow(timeLabel_, time_);
    weekday_ = new QComboBox(scheduleBox_);
    weekday_->setObjectName(QStringLiteral("cbWeekday"));
    const QLocale locale;
    // QLocale numbers days from 1 for Monday to 7 for Sunday, so index 0 is Sunday and
    // SchedWeekday, which is the index plus 1, stores Sunday as 1.
    weekday_->addItem(locale.dayName(7));  // Sunday first
    for (int day = 1; day <= 6; ++day)
        weekday_->addItem(locale.dayName(day));
    form->addRow(tr("&Weekday:"), weekday_);
    day_ = new QSpinBox(scheduleBox_);
    day_->setObjectName(QStringLiteral("edtDay"));
    day_->setRange(1, 31);
    form->addRow(tr("D&ay:"), day_);
    month_ = new QComboBox(scheduleBox_);
    month_->setObjectName(QStringLiteral("cbMonth"));
    for (int month = 1; month <= 12; ++month)
        month_->addItem(locale.monthName(month));
    form->addRow(tr("&Month:"), month_);

    // When unchecked, the checkable group disables its children itself, so only switching it on
    // needs intervalChanged.
    connect(scheduleBox_, &QGroupBox::toggled, this, [this](bool on) {
        if (on) intervalChanged();
    });
    connect(interval_, &QComboBox::currentIndexChanged, this, &TdlgProp::intervalChanged);
    connect(month_, &QComboBox::currentIndexChanged, this, &TdlgProp::monthChanged);
    // A day change also runs monthChanged so that the weekday follows the chosen date.
    connect(day_, &QSpinBox::valueChanged, this, &TdlgProp::monthChanged);

    auto* layout = new QVBoxLayout(schedulerPage_);
    layout->addWidget(scheduleBox_);
    layout->addStretch();
    tabs_->addTab(schedulerPage_, tr(" Scheduler "));
}

void TdlgProp::buildLogPage() {
    logPage_ = new QWidget(tabs_);
    logBox_ = new QGroupBox(tr("Log &Messages "), logPage_);
    logBox_->setCheckable(true);
    auto* boxes = new QVBoxLayout(logBox_);
    // The position of each box in logKinds_ is its character position in the job's LogKinds
    // string.
    for (const QString& text : {tr("Log &connect information"), tr("Log download &progress"),
                                tr("Log di&sconnect information"), tr("Log de&tails information")}) {
        logKinds_ << new QCheckBox(text, logBox_);
        boxes->addWidget(logKinds_.last());
    }
    auto* layout = new QVBoxLayout(logPage_);
    layout->addWidget(logBox_);
    layout->addStretch();
    tabs_->addTab(logPage_, tr(" Log "));
}

// Call this before the first show, because fillFromJob reads mode_ then.
void TdlgProp::setMode(Mode mode) {
    mode_ = mode;
    if (mode == kDefaults) {
        setWindowTitle(Msg(262));
        pathLabel_->setText(Msg(263));
        setAsDefault_->hide();
        start_->hide();
    } else if (mode == kNew) {
        setWindowTitle(tr("Create new Project"));
    }
}

void TdlgProp::setCategories(const QList<CategoryItem>& categories) {
    category_->clear();
    for (const CategoryItem& item : categories) {
        category_->addItem(item.name, item.id);
        // addItem stores the id under Qt::UserRole, which is what findData and currentData read.
        category_->setItemData(category_->count() - 1, item.folder, Qt::UserRole + 1);
    }
}

bool TdlgProp::setAsDefault() const {
    // In defaults mode the result always counts as setting the defaults, whether or not the box is
    // checked.
    return setAsDefault_->isChecked() || mode_ == kDefaults;
}

void TdlgProp::showEvent(QShowEvent* event) {
    // The widgets are filled only once, so hiding and showing the dialog again keeps the user's
    // edits.
    if (!filled_) fillFromJob();
    QDialog::showEvent(event);
}

void TdlgProp::fillFromJob() {
    TDClass& job = *job_;
    // A job with no folder of its own shows the default folder from the settings.
    folder_ = job.FFolder.isEmpty() ? settings_->DefFolder : job.FFolder;
    fileName_ = mode_ == kDefaults ? QString() : job.FName;
    previousAddress_ = job.URL();

    const int category = category_->findData(job.Category);
    category_->setCurrentIndex(category >= 0 ? category : 0);
    tabs_->setCurrentIndex(kGeneralPage);

    address_->setText(job.URL());
    comment_->setText(job.Comment);
    threads_->setValue(job.Threads);
    path_->setEditText(folder_ + fileName_);
    user_->setEditText(job.UserName);
    password_->setText(job.Password);

    const QDate today = QDate::currentDate();
    // Negative or zero stored values fall back to the first entry, or to today's month and day.
    // Weekday and month are stored 1-based.
    interval_->setCurrentIndex(job.SchedMode >= 0 ? job.SchedMode : 0);
    weekday_->setCurrentIndex(job.SchedWeekday > 0 ? job.SchedWeekday - 1 : 0);
    month_->setCurrentIndex(job.SchedMonth > 0 ? job.SchedMonth - 1 : today.month() - 1);
    day_->setValue(job.SchedDay > 0 ? job.SchedDay : today.day());
    // SchedTime is a fraction of a day, so 0.75 gives 64800 s, which is 18:00. The modulo turns
    // 1.0 into 00:00 instead of overflowing the day.
    time_->setTime(job.SchedTime >= 0 ? QTime(0, 0).addSecs(qRound(job.SchedTime * 86400) % 86400)
                                      : QTime(0, 0));

    logBox_->setChecked(job.ViewMsg);
    for (int i = 0; i < logKinds_.size(); ++i)
        logKinds_[i]->setChecked(job.LogKinds.mid(i, 1) == u"1");
    preview_->setChecked(job.BrowseIt == BrowseState::kTest);

    // When SplitCredentials returns a value, a user and password embedded in the address move into
    // their own fields.
    if (const auto login = SplitCredentials(address_->text())) {
        address_->setText(login->address);
        user_->setEditText(login->user);
        password_->setText(login->password);
    }
    address_->setFocus();
    if (const qsizetype triple = address_->text().indexOf(u"///"); triple >= 0)
        address_->setCursorPosition(int(triple) + 2);

    if (job.RefererType == 2) {
        referer_->setEditText(job.Referer);
        refererBox_->setChecked(true);
    } else {
        const QString text = folderPart(job.URL());
        referer_->setEditText(text.size() < 8 ? QString() : text);
        refererBox_->setChecked(false);
    }
    // A job with HTTPWrk above zero keeps its address fixed, so focus moves to the comment
    // instead.
    if (job.HTTPWrk > 0) {
        address_->setReadOnly(true);
        comment_->setFocus();
    }

    // With the download queue, only the Do-not-load box is shown. Without it, the five-step
    // priority combo is shown.
    const bool queued = settings_->UseDownloadQueue;
    priorityLabel_->setVisible(!queued);
    priority_->setVisible(!queued);
    doNotLoad_->setVisible(queued);
    doNotLoad_->setChecked(job.DownloadPriority() == Priority::kDoNotLoad);
    if (!queued && job.DownloadPriority() >= 0 && job.DownloadPriority() <= 4)
        priority_->setCurrentIndex(4 - job.DownloadPriority());

    scheduleBox_->setChecked(job.Schedule());
    // setChecked emits toggled only on a change, so the field states are set explicitly here.
    intervalChanged();

    const bool deleted = job.Deleted;
    // A deleted job hides Start, Set as Default and the Scheduler and Log tabs.
    start_->setVisible(!deleted && mode_ != kDefaults);
    setAsDefault_->setVisible(!deleted && mode_ != kDefaults);
    tabs_->setTabVisible(tabs_->indexOf(schedulerPage_), !deleted);
    tabs_->setTabVisible(tabs_->indexOf(logPage_), !deleted);

    initialPath_ = path_->currentText();
    initialAddress_ = address_->text();
    initialComment_ = comment_->text();
    initialReferer_ = referer_->currentText();
    initialRefererKind_ = refererBox_->isChecked() ? 2 : 1;
    // In queue mode the priority is reduced to 0 or 2, the same way storeIntoJob computes
    // shownPriority, so that the two can be compared.
    initialPriority_ = queued ? (doNotLoad_->isChecked() ? 0 : 2) : job.DownloadPriority();
    changes_ = {};
    pathTyped_ = userTyped_ = refererTyped_ = false;
    // Set last, so that every setEditText above is treated as filling rather than typing.
    filled_ = true;
}

void TdlgProp::addressChanged(const QString& text) {
    // The comment follows the address only while it still equals the previous address.
    const bool commentFollows = comment_->text() == previousAddress_;
    const QString proposed = LinkFileName(text, true);
    // The name the previous address proposed, with or without the name found in its query:
    // typing "get.php?f=b.zip" proposes "b.z" on the way, and the name must still follow.
    const QString previous = LinkFileName(previousAddress_, true);
    const bool untouched =
        fileName_ == previous || fileName_ == NameFromQuery(previousAddress_, previous,
                                                            settings_->AcceptFileTypes,
                                                            settings_->AcceptingTypes);
    // The file name follows only if it is still a name the previous address proposed, or if it is
    // the placeholder and the new address proposes something.
    const bool follows = (path_->isEnabled() && untouched) ||
                         (fileName_ == kPlaceholderName && !proposed.isEmpty());
    if (follows)
        fileName_ = NameFromQuery(text, proposed, settings_->AcceptFileTypes,
                                  settings_->AcceptingTypes);
    if (fileName_.isEmpty()) fileName_ = kPlaceholderName;
    if (mode_ == kDefaults) fileName_.clear();
    const bool wasFilled = filled_;
    // With filled_ false, the gated slot skips pathEdited, so folder_ and fileName_ stay as set
    // above and pathTyped_ stays false.
    filled_ = false;  // the path below is not the user's typing
    path_->setEditText(folder_ + fileName_);
    filled_ = wasFilled;
    if (commentFollows) comment_->setText(text);
    previousAddress_ = text;
}

// For "C:/dl/a.zip", folder_ becomes "C:/dl/" and fileName_ becomes "a.zip". In defaults mode only
// the folder is kept.
void TdlgProp::pathEdited(const QString& text) {
    pathTyped_ = true;
    folder_ = folderPart(text);
    fileName_ = mode_ == kDefaults ? QString() : text.sliced(folder_.size());
}

void TdlgProp::chooseFolder() {
    // In defaults mode a directory is chosen and a trailing '/' is ensured. Both dialogs are
    // non-modal and delete themselves when closed.
    if (mode_ == kDefaults) {
        auto* dialog = new QFileDialog(this, tr("Please select download directory"), folder_);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& folder) {
            path_->setEditText(folder.endsWith(u'/') ? folder : folder + u'/');
        });
        dialog->open();
        return;
    }
    // The chosen file is only replaced when the download is confirmed, never here: the user
    // may still cancel, and the name may belong to another download.
    auto* dialog = new QFileDialog(this, Msg(23), folder_ + fileName_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& file) { path_->setEditText(file); });
    dialog->open();
}

void TdlgProp::intervalChanged() {
    const bool on = scheduleBox_->isChecked();
    const ScheduleFieldUse use =
        scheduleFieldUse(interval_->currentIndex() >= 0 ? interval_->currentIndex() : job_->SchedMode);
    timeLabel_->setText(Msg(use.timeLabelMessage));
    weekday_->setEnabled(on && use.weekday);
    day_->setEnabled(on && use.day);
    month_->setEnabled(on && use.month);
}

void TdlgProp::monthChanged() {
    const int year = QDate::currentDate().year();
    const int month = month_->currentIndex() + 1;
    // setMaximum clamps the current value, so moving from day 31 to February in a non-leap year
    // leaves day 28.
    day_->setMaximum(daysInMonth(month, year));
    // In Weekly mode the weekday is the user's own choice. In the other modes it is derived from
    // the date.
    if (day_->isEnabled() && interval_->currentIndex() != 2) {
        if (const auto weekday = weekdayIndexOf(year, month, day_->value()))
            weekday_->setCurrentIndex(*weekday);
    }
}

void TdlgProp::refuse(int message, const QString& detail, QWidget* focus, int page) {
    tabs_->setCurrentIndex(page);
    focus->setFocus();
    // With a detail, the text reads as the message, followed by " - '" and the detail and a
    // closing quote. The box is non-modal and deletes itself.
    auto* box = new QMessageBox(QMessageBox::Information, Identity::productName(),
                                detail.isEmpty() ? Msg(message)
                                                 : Msg(message) + QStringLiteral(" - '") + detail + u'\'',
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TdlgProp::reject() {
    // Escape and Cancel close with kCancel rather than QDialog::Rejected, so callers only ever see
    // kOk, kStart or kCancel.
    QDialog::done(kCancel);
}

void TdlgProp::done(int result) {
    // Any other result closes as kCancel and stores nothing.
    if (result != kOk && result != kStart) {
        QDialog::done(kCancel);
        return;
    }
    const ClosingInput input{address_->text(), day_->text(), scheduleBox_->isChecked(),
                             mode_ == kDefaults};
    if (const auto refusal = checkClosing(input)) {
        if (refusal->page == ClosingRefusal::Page::kScheduler)
            refuse(refusal->message, day_->text(), day_, kSchedulerPage);
        else
            refuse(refusal->message, QString(), address_, kGeneralPage);
        // A refusal keeps the dialog open, with focus on the field to correct.
        return;
    }
    // storeIntoJob runs first because storeHistories promotes the folder_ it recomputes.
    storeIntoJob();
    storeHistories();
    QDialog::done(result);
}

void TdlgProp::storeIntoJob() {
    TDClass& job = *job_;
    const QString comment = comment_->text();
    const ClosingAddress address = closingAddress(address_->text(), settings_->DecodeURLs);
    address_->setText(address.address);
    // Credentials found in the address override the user and password fields.
    if (address.user) user_->setEditText(*address.user);
    if (address.password) password_->setText(*address.password);

    const TargetPath target =
        splitTargetPath(path_->currentText(), mode_ == kDefaults, settings_->DefFolder);
    folder_ = target.folder;
    fileName_ = target.name;

    job.SetURL(address.address);
    job.Comment = comment;
    job.Threads = threads_->value();
    job.FName = fileName_;
    job.FFolder = folder_;
    job.UserName = user_->currentText();
    job.Password = password_->text();
    job.SetSchedule(scheduleBox_->isChecked());
    job.SchedMode = static_cast<qint16>(interval_->currentIndex());
    // The inverse of the conversion in fillFromJob: 18:00 is 64800 s, which gives 0.75.
    job.SchedTime = QTime(0, 0).secsTo(time_->time()) / 86400.0;
    job.SchedWeekday = static_cast<qint16>(weekday_->currentIndex() + 1);
    job.SchedDay = static_cast<qint16>(day_->value());
    job.SchedMonth = static_cast<qint16>(month_->currentIndex() + 1);
    job.ViewMsg = logBox_->isChecked();
    QString kinds;
    for (const QCheckBox* box : logKinds_)
        kinds += box->isChecked() ? u'1' : u'0';
    job.LogKinds = kinds;
    job.BrowseIt = preview_->isChecked() ? BrowseState::kTest : BrowseState::kOff;
    if (refererBox_->isChecked()) {
        job.Referer = referer_->currentText();
        job.RefererType = 2;
    } else {
        // Switching the custom referer off keeps the stored Referer text and changes only its
        // type.
        job.RefererType = 1;
    }
    if (category_->currentIndex() >= 0) {
        job.Category = category_->currentData().toInt();
        job.flCategorySelected = true;
    }

    int priority = job.DownloadPriority();
    // A scheduled priority drops to normal. The result is applied only if the job ends up
    // unscheduled.
    if (priority == Priority::kScheduled) priority = Priority::kNormal;  // no longer scheduled
    if (settings_->UseDownloadQueue) {
        if (doNotLoad_->isChecked()) priority = Priority::kDoNotLoad;
        else if (priority == Priority::kDoNotLoad) priority = Priority::kNormal;
    } else if (priority_->currentIndex() >= 0) {
        // Combo index 0, High, gives 4, and index 4, Do Not Load, gives 0.
        priority = 4 - priority_->currentIndex();
    }
    if (!job.Schedule()) job.SetPriority(priority);

    const int shownPriority =
        settings_->UseDownloadQueue ? (doNotLoad_->isChecked() ? 0 : 2) : priority;
    changes_.path = path_->currentText() != initialPath_;
    // The address is compared after closingAddress has rewritten the field, so a changed spelling
    // of the same address counts as a change.
    changes_.address = address_->text() != initialAddress_;
    changes_.comment = comment != initialComment_;
    changes_.referer = referer_->currentText() != initialReferer_ ||
                       (refererBox_->isChecked() ? 2 : 1) != initialRefererKind_;
    changes_.priority = shownPriority != initialPriority_;
}

void TdlgProp::storeHistories() {
    if (pathTyped_) {
        // The path history keeps folders only, and the new folder is promoted into it.
        histories_.path.cutToFolders();
        histories_.path.promote(folder_);
    }
    // The user and referer histories change only when typed into, and the referer only while the
    // custom referer is on. currentIndex is -1 when the typed text matches no entry.
    if (userTyped_) histories_.user.promote(user_->currentText(), user_->currentIndex());
    if (refererTyped_ && refererBox_->isChecked())
        histories_.referer.promote(referer_->currentText(), referer_->currentIndex());
}

}  // namespace vantrel
