/*
 * Turns a download's fields into the captioned text rows of the info view. of() fills eleven rows,
 * using dateTimeText for the two stored timestamps and scheduleText for the schedule. The helpers
 * below render fractional-day times, month names and weekday names in the given locale. Without a
 * download every row keeps "-" as its value.
 */
#include "gui/info_rows.h"

#include <cmath>

#include "common/display_formats.h"
#include "common/message_table.h"
#include "common/ole_date.h"
#include "engine/download_job.h"
#include "protocols/protocol.h"

namespace vantrel::InfoRows {

namespace {

// A time of day (or a span) stored as a fraction of days, as "HH:mm".
QString hoursMinutes(double days) {
    // Negative input is clamped to zero and hours are not wrapped at 24: 0.75 days gives 1080
    // minutes, "18:00", while 1.5 days gives "36:00".
    const qint64 minutes = std::llround(std::max(days, 0.0) * 24 * 60);
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString monthName(int month, const QLocale& locale) {
    return month >= 1 && month <= 12 ? locale.standaloneMonthName(month) : QStringLiteral("?");
}

// SchedWeekday counts from Sunday (1) to Saturday (7).
QString weekdayName(int weekday, const QLocale& locale) {
    if (weekday < 1 || weekday > 7) return QStringLiteral("?");
    // QLocale counts from Monday (1) to Sunday (7), so Sunday 1 maps to 7 and Monday 2 maps to 1.
    return locale.standaloneDayName(weekday == 1 ? 7 : weekday - 1);
}

}  // namespace

QString scheduleText(const TDClass& job, const QLocale& locale) {
    if (!job.Schedule()) return Msg(38);
    // Only the fractional part is the time of day: 45000.75 becomes 0.75, giving "18:00".
    const QString time = hoursMinutes(job.SchedTime - std::floor(job.SchedTime));
    const QString day = QString::number(job.SchedDay);
    switch (job.SchedMode) {
        case 0:
            return Msg(32) + QLatin1Char(' ') + monthName(job.SchedMonth, locale) +
                   QLatin1Char(' ') + day + QStringLiteral(", ") + time;
        case 1:
            return Msg(33) + QLatin1Char(' ') + time;
        case 2:
            return MessageFill(34).d(weekdayName(job.SchedWeekday, locale)).t(time).text();
        case 3:
            return Msg(35) + QLatin1Char(' ') + day + QStringLiteral(", ") + time;
        case 4:
            return Msg(36) + QLatin1Char(' ') + monthName(job.SchedMonth, locale) +
                   QLatin1Char(' ') + day + QStringLiteral(", ") + time;
        case 5:
            // Mode 5 formats the whole value as a span, not just its fraction, so it can exceed a
            // day.
            return Msg(37) + QLatin1Char(' ') + hoursMinutes(job.SchedTime);
        default:
            return Msg(38);
    }
}

QString dateTimeText(double oleDays, const QLocale& locale) {
    // Zero or negative stored days give the same unknown text as a conversion that yields no valid
    // date-time.
    if (oleDays <= 0) return Msg(31);
    const QDateTime time = dateTimeFromOle(oleDays);
    if (!time.isValid()) return Msg(31);
    return locale.toString(time.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(time.time(), QLocale::LongFormat);
}

QList<Row> of(const TDClass* job, const QString& category, const QLocale& locale) {
    static const int kCaptions[] = {74, 75, 2, 76, 3, 77, 78, 79, 80, 81, 364};
    QList<Row> rows;
    for (int caption : kCaptions)
        rows.append({Msg(caption), QStringLiteral("-")});
    // Captions are filled before the null check, so the caller gets the same eleven rows either
    // way.
    if (!job) return rows;

    QString size;
    // A stream whose length is known is given as play time or marked live. Any other download is
    // given in bytes, with "?" when the length is negative.
    if (isStreamingProtocol(job->Protocol) && job->StreamTime >= 0)
        size = job->StreamLive ? Msg(307)
                               : DisplayFormats::PlayTimeSeconds(
                                     static_cast<qint64>(job->StreamTime) * 1000, Msg(169));
    else
        size = job->FileLength < 0 ? QStringLiteral("?")
                                   : DisplayFormats::LongSize(job->FileLength, locale);
    const QString resume = job->ResumeSupport == 1   ? Msg(365)
                           : job->ResumeSupport == 2 ? Msg(366)
                                                     : Msg(31);
    const QString values[] = {
        job->FName,
        job->URL(),
        job->Comment,
        category.isEmpty() ? QStringLiteral("-") : category,
        size,
        job->FFolder,
        QString::number(job->Threads),
        dateTimeText(job->LastStartTime, locale),
        scheduleText(*job, locale),
        dateTimeText(job->FileDateTime, locale),
        resume,
    };
    // values lists the same eleven fields in the order of kCaptions, and the two must stay in
    // step.
    for (int i = 0; i < rows.size(); ++i)
        rows[i].value = values[i];
    return rows;
}

}  // namespace vantrel::InfoRows
