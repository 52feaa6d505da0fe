/*
 * Turns a download's byte counts, durations, progress and speeds into display strings and rough
 * time estimates. Each function works only on its arguments and keeps no state, so they can be
 * called in any order and from anywhere. Sizes of 1000 bytes and more use the caller's locale with
 * the thousands separator forced on, while times ignore the locale. Negative sizes come back as
 * "?" and unknown totals or speeds as an empty optional. Negative durations count as zero.
 */
#include "common/display_formats.h"

namespace vantrel::DisplayFormats {

namespace {

constexpr qint64 kKiB = 1024;
constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kDay = 24 * 3600;

// Works on a copy of the locale and clears OmitGroupSeparator, so the separator appears even when
// the caller's locale suppresses it. The 'f' format gives exactly `decimals` digits after the
// point.
QString grouped(double value, int decimals, const QLocale& locale) {
    QLocale withGroups = locale;
    withGroups.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return withGroups.toString(value, 'f', decimals);
}

QString twoDigits(qint64 value) {
    // The width of 2 is a minimum, so 100 hours still prints as "100" and is not cut down.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString ShortSize(qint64 bytes, const QLocale& locale) {
    if (bytes < 0) return QStringLiteral("?");
    // The two blanks are as many characters as " K" or " M", so the numbers of all three forms
    // line up.
    if (bytes < 1000) return QString::number(bytes) + QStringLiteral("  ");
    // The cut-off is tested in bytes, but the value is rounded afterwards. For example, 1023 bytes
    // gives "1.0 K", and 1,023,999 bytes (999.999 KiB) gives "1,000.0 K" in an English locale.
    if (bytes < 1000 * kKiB)
        return grouped(static_cast<double>(bytes) / kKiB, 1, locale) + QStringLiteral(" K");
    return grouped(static_cast<double>(bytes) / kMiB, 2, locale) + QStringLiteral(" M");
}

QString LongSize(qint64 bytes, const QLocale& locale) {
    if (bytes < 0) return QStringLiteral("?");
    QLocale withGroups = locale;
    withGroups.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return withGroups.toString(bytes);
}

QString SizeCell(qint64 bytes, int showValuesIn, const QLocale& locale) {
    // Any value other than 1, including 0 or an out-of-range value, selects the short form.
    return showValuesIn == 1 ? LongSize(bytes, locale) : ShortSize(bytes, locale);
}

QString TimeSpan(qint64 seconds) {
    // Example: 90061 seconds is 1 day with 3661 seconds left over, so the result is "1:01:01:01".
    // 3600 seconds gives "01:00:00" with no day part.
    if (seconds < 0) seconds = 0;
    const qint64 days = seconds / kDay;
    const qint64 rest = seconds % kDay;
    QString text = twoDigits(rest / 3600) + QLatin1Char(':') + twoDigits(rest / 60 % 60) +
                   QLatin1Char(':') + twoDigits(rest % 60);
    if (days > 0) text.prepend(QString::number(days) + QLatin1Char(':'));
    return text;
}

QString PlayTime(qint64 milliseconds) {
    // Adding 999 before the integer division rounds up, so 1001 ms counts as 2 s and 1000 ms as 1
    // s. Negative input counts as 0.
    return TimeSpan((std::max<qint64>(milliseconds, 0) + 999) / 1000);
}

QString PlayTimeSeconds(qint64 milliseconds, const QString& secondsWord) {
    return QString::number((std::max<qint64>(milliseconds, 0) + 999) / 1000) + QLatin1Char(' ') +
           secondsWord;
}

std::optional<int> Percent(qint64 done, qint64 whole) {
    if (whole <= 0 || done < 0) return std::nullopt;
    // Returning 100 here means a count above the total, for example after the server changes the
    // file, never shows more than 100. 999 of 1000 truncates to 99.
    if (done >= whole) return 100;
    // In long double: done * 100 would overflow a 64-bit integer for files past 92 PB.
    return static_cast<int>(static_cast<long double>(done) * 100 / static_cast<long double>(whole));
}

std::optional<qint64> EstimateSeconds(qint64 size, qint64 received, qint64 speed) {
    if (speed <= 0 || size < 0) return std::nullopt;
    // A received count above the size gives 0, not a negative value. Example: size 10000, received
    // 4000, speed 1500 gives 6000 / 1500 = 4 seconds.
    return std::max<qint64>(size - received, 0) / speed;
}

std::optional<qint64> StreamEstimateSeconds(qint64 playMs, qint64 receivedMs, qint64 receivedBytes,
                                            qint64 speed) {
    if (speed <= 0 || playMs <= 0 || receivedMs <= 0 || receivedBytes <= 0) return std::nullopt;
    // The remaining play time per received time, times the bytes received so far, estimates the
    // bytes still to come. Example: 60000 ms of play with 15000 ms received gives a factor of 3;
    // 1,000,000 bytes at 100,000 bytes per second then gives 30 s.
    const double factor = static_cast<double>(playMs) / static_cast<double>(receivedMs) - 1.0;
    // At or past the full play time nothing is left to fetch.
    if (factor <= 0) return 0;
    return static_cast<qint64>(factor * static_cast<double>(receivedBytes) /
                               static_cast<double>(speed));
}

qint64 ThrottledSpeed(qint64 limit, int runningJobs) {
    // The integer division truncates: a limit of 100000 shared by 3 jobs shows 33333 each. Zero or
    // negative job counts fall back to the whole limit, so no division by zero occurs.
    return runningJobs > 0 ? limit / runningJobs : limit;
}

}  // namespace vantrel::DisplayFormats
