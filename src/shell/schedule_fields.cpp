/*
 * Works out the state of the scheduler page's fields: which date fields a schedule interval
 * enables, how the day is clamped to the month, the weekday list index of a date, and how typed
 * numbers are parsed.
 */
#include "shell/schedule_fields.h"

#include <QDate>

#include "shell/schedule_rules.h"

namespace vantrel {

ScheduleFieldUse scheduleFieldUse(int interval) {
    switch (interval) {
    case ScheduleMode::kDaily: return {false, false, false, 260};
    case ScheduleMode::kWeekly: return {true, false, false, 260};
    case ScheduleMode::kMonthly: return {false, true, false, 260};
    case ScheduleMode::kInterval: return {false, false, false, 261};
    case ScheduleMode::kOnce:
    case ScheduleMode::kYearly:
    // Once, yearly and any unknown interval leave day and month enabled but not the weekday.
    default: return {false, true, true, 260};
    }
}

int daysInMonth(int month, int year) {
    // A month outside 1-12 gives 31, so dayForMonth leaves the day as typed.
    if (month < 1 || month > 12) return 31;
    return QDate(year, month, 1).daysInMonth();
}

int dayForMonth(int day, int month, int year) {
    return qMin(day, daysInMonth(month, year));
}

std::optional<int> weekdayIndexOf(int year, int month, int day) {
    const QDate date(year, month, day);
    if (!date.isValid()) return std::nullopt;
    // The modulo maps Sunday 7 to index 0 and leaves Monday 1 to Saturday 6 as they are.
    return date.dayOfWeek() % 7;  // Qt counts Monday 1 ... Sunday 7
}

std::optional<int> parseScheduleDay(const QString& text) {
    bool ok = false;
    const int day = text.trimmed().toInt(&ok);
    if (!ok || day < 1 || day > 31) return std::nullopt;
    return day;
}

int numberOr(const QString& text, int fallback) {
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    return ok ? number : fallback;
}

}  // namespace vantrel
