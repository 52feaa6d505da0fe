#pragma once

#include <QString>
#include <optional>

namespace vantrel {

// The scheduler page of the properties dialog without its widgets: which fields an interval
// uses, the length of a month and the check of the day the user typed.

// Which of the date fields the chosen interval (SchedMode, 0 once ... 5 every) leaves
// enabled, and the message number of the time field's label (260 a time of day, 261 an
// interval "hh:mm").
struct ScheduleFieldUse {
    bool weekday = true;
    bool day = true;
    bool month = true;
    int timeLabelMessage = 260;

    bool operator==(const ScheduleFieldUse&) const = default;
};
ScheduleFieldUse scheduleFieldUse(int interval);

// Days of `month` (1-12) in `year`: February has 29 in a leap year of the Gregorian rule.
int daysInMonth(int month, int year);

// The day the field shows after the month changed to `month`: lowered to the month's length.
int dayForMonth(int day, int month, int year);

// The weekday list's index (0 Sunday ... 6 Saturday) of a date; nullopt for a date that does
// not exist.
std::optional<int> weekdayIndexOf(int year, int month, int day);

// The day field's text as a day of the month: a whole number 1-31; nullopt otherwise.
std::optional<int> parseScheduleDay(const QString& text);

// A number field's text, or `fallback` when it is not a whole number (thread count 10,
// day 1).
int numberOr(const QString& text, int fallback);

}  // namespace vantrel
