#pragma once

#include <QLocale>
#include <QString>
#include <optional>

namespace vantrel {

// How figures of a download read in the list, the Info View and the tray: pure functions of
// the numbers, in the reader's locale (decimal point and thousands separator).
namespace DisplayFormats {

// Below 1000 bytes the number and two blanks; below 1000 KiB the KiB with one decimal and
// " K"; otherwise the MiB with two decimals, thousands separated, and " M". Negative: "?".
QString ShortSize(qint64 bytes, const QLocale& locale = {});
// The number of bytes with thousands separators.
QString LongSize(qint64 bytes, const QLocale& locale = {});
// The list's size cells: short unless ShowValuesIn is 1.
QString SizeCell(qint64 bytes, int showValuesIn, const QLocale& locale = {});

// "HH:MM:SS", each part truncated; from one whole day on the days and ":" come first.
QString TimeSpan(qint64 seconds);
// A stream's play time in milliseconds: rounded up to whole seconds, then as TimeSpan.
QString PlayTime(qint64 milliseconds);
// The same in the Info View: whole seconds (rounded up) and `secondsWord`.
QString PlayTimeSeconds(qint64 milliseconds, const QString& secondsWord);

// Whole percent of `done` out of `whole`, truncated and at most 100; none when the whole is
// not known or empty (a 0-byte file, a live stream).
std::optional<int> Percent(qint64 done, qint64 whole);

// Seconds until a file of `size` bytes is complete at `speed` bytes per second; none when
// the speed or the size is not known.
std::optional<qint64> EstimateSeconds(qint64 size, qint64 received, qint64 speed);
// The same for a stream of `playMs` milliseconds of which `receivedMs` (`receivedBytes`)
// arrived: (play time / time received - 1) x received / speed. None for a live stream.
std::optional<qint64> StreamEstimateSeconds(qint64 playMs, qint64 receivedMs, qint64 receivedBytes,
                                            qint64 speed);

// What each running job shows as its speed while the speed limit holds data back: the limit
// shared by the running jobs.
qint64 ThrottledSpeed(qint64 limit, int runningJobs);

}  // namespace DisplayFormats

}  // namespace vantrel
