#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>

#include "report/update_check.h"

class QUrl;

namespace vantrel {

// What the update check shows; the GUI answers with windows, a headless program prints.
class UpdateCheckUi {
public:
    virtual ~UpdateCheckUi() = default;

    // The status window of a check the user started; its Cancel calls `cancel`.
    virtual void showCheckStatus(const QString& text, std::function<void()> cancel) = 0;
    virtual void closeCheckStatus() = 0;
    // The new-version question (Yes/No); `answer(true)` opens the page.
    virtual void askOpenNewVersion(const QString& text, std::function<void(bool open)> answer) = 0;
    virtual void showUpToDate(const QString& text) = 0;
    virtual void openPage(const QUrl& page) = 0;
};

// The main window's side of the update check: "Check now" (from the menu with a status
// window, or quietly), the automatic check every NVCheckPeriod days on the minute step, the
// day of the last check (NVLastCheck) and what the result shows. At most one check runs.
class UpdateChecker : public QObject {
    Q_OBJECT

public:
    // NVLastCheck, the day number of the last check as decimal text.
    struct LastCheckValue {
        std::function<QString()> read;
        std::function<void(const QString&)> write;
    };

    UpdateChecker(UpdateCheckUi& ui, LastCheckValue lastCheck,
                  TCheckUpdate::WorkerFactory factory = {}, QObject* parent = nullptr);
    ~UpdateChecker() override;

    // Days since 30 December 1899, the integer part of a stored date-time.
    static int dayNumber(QDate date);
    // The day of the last check from the stored text: a missing value, one that is not a
    // whole number, or a day after `today` (a clock that was once wrong) give `today`.
    static int lastCheckDay(const QString& stored, QDate today);
    // Whether the automatic check is due at `now`.
    static bool due(int period, int lastDay, const QDateTime& now);

    // Starts a check unless one runs; `interactive` shows the status window.
    void CheckNow(bool interactive, QDate today = QDate::currentDate());
    // The once-a-minute step: the automatic check when it is due.
    void minuteStep(const QDateTime& now);
    // The status window's Cancel.
    void Cancel();

    bool running() const { return !check_.isNull(); }
    int lastDay() const { return lastDay_; }

signals:
    void finished(const vantrel::TCheckUpdate::Result& result);

private:
    void completed(const TCheckUpdate::Result& result);

    UpdateCheckUi& ui_;
    LastCheckValue lastCheck_;
    TCheckUpdate::WorkerFactory factory_;
    int lastDay_;
    bool interactive_ = false;
    QPointer<TCheckUpdate> check_;
};

}  // namespace vantrel
