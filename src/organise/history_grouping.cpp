/*
 * Supports the history tree with a search test over an entry's texts, the host and letter keys it
 * groups by, a sort of entry pointers for one order, and the placement of a date among year,
 * month, day and week nodes as seen from today. sort returns the keys it computed, so the caller
 * can build group nodes from the sorted list without calling keyOf again.
 */
#include "organise/history_grouping.h"

#include <QLocale>
#include <algorithm>

#include "common/message_table.h"

namespace vantrel::HistoryGrouping {

namespace {

// A month whose oldest entry is at least this old shows its entries without day groups.
constexpr int kOldMonthDays = 59;

// Qt numbers weekdays from 1 (Monday) to 7 (Sunday), so a Sunday moves back 6 days and a Monday
// stays where it is.
QDate mondayOf(const QDate& day) {
    return day.addDays(1 - day.dayOfWeek());
}

}  // namespace

bool matches(const THistoryRecord& record, const QStringMatcher& matcher) {
    // Each field is searched on its own. The joined path is tried only for a pattern with a slash,
    // because only such a pattern can span the folder's trailing "/" and the name, as "s/report"
    // does in "downloads/" + "report.pdf".
    if (matcher.indexIn(record.URL) >= 0 || matcher.indexIn(record.Comment) >= 0 ||
        matcher.indexIn(record.FileName) >= 0 || matcher.indexIn(record.Folder) >= 0)
        return true;
    // A text across the folder and the name.
    return matcher.pattern().contains(QLatin1Char('/')) && matcher.indexIn(record.path()) >= 0;
}

QString hostOf(const QString& url) {
    // The scan starts after the first "//", or at the start if there is none, and stops at the
    // first slash or backslash. Each "@" on the way moves the start past it, so the last login
    // marker counts.
    const qsizetype slashes = url.indexOf(QStringLiteral("//"));
    const qsizetype start = slashes < 0 ? 0 : slashes + 2;
    qsizetype end = start;
    qsizetype login = start;
    for (; end < url.size(); ++end) {
        const QChar c = url.at(end);
        if (c == u'/' || c == u'\\') break;
        if (c == u'@') login = end + 1;
    }
    return url.sliced(login, end - login);
}

QString letterOf(const QString& fileName) {
    return fileName.isEmpty() ? QString() : fileName.left(1).toUpper();
}

QString keyOf(const THistoryRecord& record, Order order) {
    return order == Order::kByServer ? hostOf(record.URL).toUpper() : letterOf(record.FileName);
}

// Only the two keyed orders fill the returned list. For search and date it stays empty.
std::vector<QString> sort(std::vector<const THistoryRecord*>& entries, Order order) {
    std::vector<QString> keys;
    switch (order) {
        case Order::kSearch:
            break;
        case Order::kByDate:
            std::stable_sort(entries.begin(), entries.end(),
                             [](const THistoryRecord* a, const THistoryRecord* b) {
                                 return a->Date < b->Date;
                             });
            break;
        case Order::kByServer:
        case Order::kByFileName: {
            // The keys once per entry, not once per comparison; the entries sorted by date
            // first, so that a stable sort by key keeps each group in date order.
            std::stable_sort(entries.begin(), entries.end(),
                             [](const THistoryRecord* a, const THistoryRecord* b) {
                                 return a->Date < b->Date;
                             });
            // Each key travels with its entry through the stable sort. At the end, keys[i] belongs
            // to entries[i], which is rewritten in place.
            std::vector<std::pair<QString, const THistoryRecord*>> keyed;
            keyed.reserve(entries.size());
            for (const THistoryRecord* r : entries)
                keyed.emplace_back(keyOf(*r, order), r);
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            keys.reserve(keyed.size());
            for (size_t i = 0; i < keyed.size(); ++i) {
                entries[i] = keyed[i].second;
                keys.push_back(std::move(keyed[i].first));
            }
            break;
        }
    }
    return keys;
}

DatePlace placeByDate(const QDate& date, const QDate& oldestOfMonth, const QDate& today) {
    DatePlace place;
    place.year = date.year();
    place.month = date.month();
    // The age test uses the month's oldest entry, so a month's entries are either all grouped by
    // day and week or all placed in the month itself.
    if (oldestOfMonth.daysTo(today) >= kOldMonthDays) return place;
    const QDate monday = mondayOf(today);
    if (date >= monday) {
        place.group = DatePlace::Group::kDay;
        place.day = date;
    } else {
        place.group = DatePlace::Group::kWeeksAgo;
        // A date 1 to 7 days before Monday gives 1 + (0..6)/7 = 1 (last week), and 8 days before
        // gives 1 + 7/7 = 2.
        place.weeksAgo = 1 + static_cast<int>(date.daysTo(monday) - 1) / 7;
    }
    return place;
}

QString yearText(int year) {
    return QString::number(year) + QLatin1Char(' ') + Msg(196);
}

QString monthText(int month) {
    return QLocale::system().standaloneMonthName(month, QLocale::LongFormat);
}

QString dayText(const QDate& day, const QDate& today) {
    if (day == today) return Msg(197);
    return QLocale::system().standaloneDayName(day.dayOfWeek(), QLocale::LongFormat);
}

QString weeksAgoText(int weeks) {
    // One week has its own message. Any other count is filled into message 199.
    if (weeks == 1) return Msg(198);
    return MessageFill(199).s(QString::number(weeks)).text();
}

}  // namespace vantrel::HistoryGrouping
