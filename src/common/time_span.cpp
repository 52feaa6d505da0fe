/*
 * Formats a count of seconds as a clock text, with the whole days in front when there are any.
 */
#include "common/time_span.h"

namespace vantrel {

QString formatTimeSpan(qint64 seconds) {
    // Negative input shows as "00:00:00".
    if (seconds < 0) seconds = 0;
    const qint64 days = seconds / 86400;
    const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    const QString clock = two(seconds / 3600 % 24) + QLatin1Char(':') + two(seconds / 60 % 60) +
                          QLatin1Char(':') + two(seconds % 60);
    // 90061 seconds give 1 day and "01:01:01", so the result is "1:01:01:01".
    return days > 0 ? QString::number(days) + QLatin1Char(':') + clock : clock;
}

}  // namespace vantrel
