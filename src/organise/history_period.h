#pragma once

#include <QDate>
#include <optional>

namespace vantrel {

// How long the history keeps its entries (setting HistoryPeriod, in days).
namespace HistoryPeriod {

constexpr qint64 kKeepNothing = 0;
constexpr qint64 kNoLimit = 2147483647;

// The first day whose entries stay when the history is cut to `periodDays` on `today`:
// 5 days before the period began, moved forward to today's day of the month, but never later
// than the day the period began. Period 0 gives tomorrow (nothing stays); nullopt when the
// period reaches back before 30 December 1899 (everything stays).
std::optional<QDate> cutOff(QDate today, qint64 periodDays);

// The same as a date-time value (days since 1899-12-30, midnight).
std::optional<double> cutOffValue(QDate today, qint64 periodDays);

}  // namespace HistoryPeriod

}  // namespace vantrel
