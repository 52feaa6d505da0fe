/*
 * Schedules update checks for the main window and shows their results through UpdateCheckUi. The
 * last check's day is held as a day count from 30 December 1899 and written back through
 * LastCheckValue before each check; minuteStep compares it with the period setting. The running
 * TCheckUpdate is held in a QPointer, so running() turns false once completed clears it.
 */
#include "report/update_checker.h"

#include <QUrl>

#include "common/message_table.h"
#include "common/ole_date.h"
#include "common/program_log.h"
#include "common/settings_record.h"
#include "common/version.h"

namespace vantrel {

namespace {

const QDate kDayZero(1899, 12, 30);

}  // namespace

int UpdateChecker::dayNumber(QDate date) {
    return static_cast<int>(kDayZero.daysTo(date));
}

int UpdateChecker::lastCheckDay(const QString& stored, QDate today) {
    const int todayNumber = dayNumber(today);
    bool whole = false;
    const int day = stored.trimmed().toInt(&whole);
    // For example, with today at day 45000, a stored "44990" is kept, while "45010" or "abc" gives
    // 45000.
    if (!whole || day > todayNumber) return todayNumber;
    return day;
}

bool UpdateChecker::due(int period, int lastDay, const QDateTime& now) {
    // The check is due only strictly after the last day plus the period, compared with now as
    // converted by oleFromDateTime. A period of 0 or less turns the automatic check off.
    return period > 0 && oleFromDateTime(now) > static_cast<double>(lastDay) + period;
}

UpdateChecker::UpdateChecker(UpdateCheckUi& ui, LastCheckValue lastCheck,
                             TCheckUpdate::WorkerFactory factory, QObject* parent)
    : QObject(parent),
      ui_(ui),
      lastCheck_(std::move(lastCheck)),
      factory_(std::move(factory)),
      lastDay_(lastCheckDay(lastCheck_.read(), QDate::currentDate())) {}

UpdateChecker::~UpdateChecker() {
    // When no check runs, the QPointer gives null and nothing is deleted.
    delete check_.data();
}

void UpdateChecker::minuteStep(const QDateTime& now) {
    // kUpdateCheck only stops the automatic check; CheckNow still works when it is off.
    if (!version::kUpdateCheck || running()) return;
    if (due(CurrentSettings()->NVCheckPeriod, lastDay_, now)) CheckNow(false, now.date());
}

void UpdateChecker::CheckNow(bool interactive, QDate today) {
    if (running()) return;
    WriteProgramLog(QStringLiteral("CheckForUpdate"));
    // Written before the request: a check that fails counts as done too.
    lastDay_ = dayNumber(today);
    lastCheck_.write(QString::number(lastDay_));
    interactive_ = interactive;
    check_ = new TCheckUpdate(version::kBuild, factory_, this);
    connect(check_, &TCheckUpdate::finished, this, &UpdateChecker::completed);
    if (interactive_)
        connect(check_, &TCheckUpdate::status, this,
                [this](const QString& text) { ui_.showCheckStatus(text, [this] { Cancel(); }); });
    check_->Start(CurrentSettings()->UpdateCheckURL);
}

void UpdateChecker::Cancel() {
    if (check_) check_->Cancel();
}

void UpdateChecker::completed(const TCheckUpdate::Result& result) {
    // deleteLater is used because this slot runs inside the check's own finished signal. Clearing
    // the pointer lets a new check start right away.
    check_->deleteLater();
    check_.clear();
    if (interactive_) ui_.closeCheckStatus();
    WriteProgramLog(QStringLiteral("Update check: ") + result.why);
    emit finished(result);
    const QString product = QString::fromUtf8(version::kProductName).trimmed();
    // Every outcome other than Newer, failures included, shows the up-to-date message.
    if (result.outcome != TCheckUpdate::Outcome::Newer) {
        ui_.showUpToDate(MessageFill(317).s(product).text());
        return;
    }
    // The address is shown with the question: the user sees where Yes leads.
    const QString question =
        MessageFill(316).s(result.version).text() + QStringLiteral("\n\n") + result.url;
    const QUrl page(result.url);
    ui_.askOpenNewVersion(question, [this, page](bool open) {
        // The scheme is checked again when the user answers, before the page goes to the UI.
        if (open && TCheckUpdate::isHttps(page.toString())) ui_.openPage(page);
    });
}

}  // namespace vantrel
