#include "common/ole_date.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/character_classes.h"

namespace vantrel {

namespace {

// Day 0; the day counts are by calendar, so the epoch is a date, not a moment.
const QDate kEpoch(1899, 12, 30);

constexpr double kMsPerDay = 86400000.0;

}  // namespace

double oleFromDateTime(const QDateTime& time) {
    if (!time.isValid()) return -1;
    // Whole days by calendar, so a day-light saving change inside the span does not shift
    // the time of day.
    const QDateTime local = time.toLocalTime();
    const qint64 days = kEpoch.daysTo(local.date());
    const double fraction = local.time().msecsSinceStartOfDay() / kMsPerDay;
    return static_cast<double>(days) + fraction;
}

QDateTime dateTimeFromOle(double days) {
    if (!std::isfinite(days) || days < -657434.0 || days > 2958465.0) return {};
    const double whole = std::floor(days);
    const auto ms = static_cast<int>(std::llround((days - whole) * kMsPerDay));
    const QDate date = kEpoch.addDays(static_cast<qint64>(whole));
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(std::min(ms, 86399999)), Qt::LocalTime);
}

double oleNow() {
    return oleFromDateTime(QDateTime::currentDateTime());
}

QString encodeOleHex(double days) {
    const auto bits = std::bit_cast<std::uint64_t>(days);
    QString text;
    text.reserve(16);
    for (int byte = 0; byte < 8; ++byte)
        text += QStringLiteral("%1").arg((bits >> (8 * byte)) & 0xff, 2, 16, QLatin1Char('0'));
    return text.toUpper();
}

std::optional<double> decodeOleHex(QStringView text) {
    if (text.size() != 16) return std::nullopt;
    std::uint64_t bits = 0;
    for (int digit = 0; digit < 16; ++digit) {
        const int value = hexDigitValue(text.at(digit).unicode());
        if (value < 0) return std::nullopt;
        // Two digits per byte, the high nibble first; bytes least significant first.
        const int shift = 8 * (digit / 2) + (digit % 2 == 0 ? 4 : 0);
        bits |= static_cast<std::uint64_t>(value) << shift;
    }
    return std::bit_cast<double>(bits);
}

}  // namespace vantrel
