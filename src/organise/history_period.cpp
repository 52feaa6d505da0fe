#include "organise/history_period.h"

namespace vantrel::HistoryPeriod {

namespace {

const QDate kEpoch(1899, 12, 30);

}  // namespace

std::optional<QDate> cutOff(QDate today, qint64 periodDays) {
    if (periodDays <= kKeepNothing) return today.addDays(1);
    const QDate periodBegins = today.addDays(-periodDays);
    QDate day = periodBegins.addDays(-5);
    if (!day.isValid() || day <= kEpoch) return std::nullopt;
    // The walk to today's day of the month may not find it (the 31st after a short month):
    // it stops where the period begins, so the history never keeps less than the period.
    while (day.day() != today.day() && day < periodBegins)
        day = day.addDays(1);
    return day;
}

std::optional<double> cutOffValue(QDate today, qint64 periodDays) {
    const auto day = cutOff(today, periodDays);
    if (!day) return std::nullopt;
    return static_cast<double>(kEpoch.daysTo(*day));
}

}  // namespace vantrel::HistoryPeriod
