#include "organise/history_grouping.h"

#include <QLocale>
#include <algorithm>

#include "common/message_table.h"

namespace vantrel::HistoryGrouping {

namespace {

// A month whose oldest entry is at least this old shows its entries without day groups.
constexpr int kOldMonthDays = 59;

QDate mondayOf(const QDate& day) {
    return day.addDays(1 - day.dayOfWeek());
}

}  // namespace

QString hostOf(const QString& url) {
    const qsizetype slashes = url.indexOf(QStringLiteral("//"));
    const qsizetype start = slashes < 0 ? 0 : slashes + 2;
    qsizetype end = url.size();
    for (const QChar separator : {QLatin1Char('/'), QLatin1Char('\\')}) {
        const qsizetype at = url.indexOf(separator, start);
        if (at >= 0) end = std::min(end, at);
    }
    QStringView host = QStringView(url).sliced(start, end - start);
    const qsizetype at = host.lastIndexOf(u'@');
    if (at >= 0) host = host.sliced(at + 1);
    return host.toString();
}

QString letterOf(const QString& fileName) {
    return fileName.isEmpty() ? QString() : fileName.left(1).toUpper();
}

void sort(std::vector<const THistoryRecord*>& entries, Order order) {
    const auto byDate = [](const THistoryRecord* a, const THistoryRecord* b) {
        return a->Date < b->Date;
    };
    switch (order) {
        case Order::kSearch:
            return;
        case Order::kByDate:
            std::stable_sort(entries.begin(), entries.end(), byDate);
            return;
        case Order::kByServer:
        case Order::kByFileName: {
            // The keys once per entry, not once per comparison.
            std::vector<std::pair<QString, const THistoryRecord*>> keyed;
            keyed.reserve(entries.size());
            for (const THistoryRecord* r : entries)
                keyed.emplace_back(order == Order::kByServer ? hostOf(r->URL).toUpper()
                                                             : letterOf(r->FileName),
                                   r);
            std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
                const int c = a.first.compare(b.first);
                return c != 0 ? c < 0 : a.second->Date < b.second->Date;
            });
            for (size_t i = 0; i < keyed.size(); ++i)
                entries[i] = keyed[i].second;
            return;
        }
    }
}

DatePlace placeByDate(const QDate& date, const QDate& oldestOfMonth, const QDate& today) {
    DatePlace place;
    place.year = date.year();
    place.month = date.month();
    if (oldestOfMonth.daysTo(today) >= kOldMonthDays) return place;
    const QDate monday = mondayOf(today);
    if (date >= monday) {
        place.group = DatePlace::Group::kDay;
        place.day = date;
    } else {
        place.group = DatePlace::Group::kWeeksAgo;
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
    if (weeks == 1) return Msg(198);
    return MessageFill(199).s(QString::number(weeks)).text();
}

}  // namespace vantrel::HistoryGrouping
