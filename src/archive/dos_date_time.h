#pragma once

#include <QDate>
#include <QTime>
#include <optional>

namespace vantrel {

// The MS-DOS date and time both archive formats store: the date's bits are year - 1980 (7),
// month (4), day (5); the time's hours (5), minutes (6) and seconds / 2 (5).
struct DosDateTime {
    quint16 date = 0;
    quint16 time = 0;

    static DosDateTime fromPacked(quint32 dateTime) {
        return {static_cast<quint16>(dateTime >> 16), static_cast<quint16>(dateTime & 0xFFFF)};
    }

    // Empty when the bits name no real day or time: such a value is shown as nothing.
    std::optional<QDate> day() const {
        const QDate d(date / 512 + 1980, date >> 5 & 0x0F, date & 0x1F);
        return d.isValid() ? std::optional(d) : std::nullopt;
    }
    std::optional<QTime> clock() const {
        const QTime t(time >> 11, time >> 5 & 0x3F, 2 * (time & 0x1F));
        return t.isValid() ? std::optional(t) : std::nullopt;
    }
    bool valid() const { return day() && clock(); }

    friend bool operator==(const DosDateTime&, const DosDateTime&) = default;
};

}  // namespace vantrel
