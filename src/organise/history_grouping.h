#pragma once

#include <QDate>
#include <QString>
#include <QStringMatcher>
#include <vector>

#include "organise/history_record.h"

namespace vantrel {

// How the history tree groups its entries, apart from any view.
namespace HistoryGrouping {

enum class Order {
    kSearch = 0,  // a flat list of search hits
    kByDate = 1,
    kByServer = 2,
    kByFileName = 3,
};

// Whether the entry's address, comment or path holds what `matcher` looks for (a search and
// the filter field use it; the matcher ignores case).
bool matches(const THistoryRecord& record, const QStringMatcher& matcher);

// The host of an entry's address: after "//" up to the first "/" or "\", without a login
// before an "@".
QString hostOf(const QString& url);
// The letter an entry is filed under by name: the first character of the name, upper case.
QString letterOf(const QString& fileName);

// Sorts the entries for an order: by date (oldest first), by host then date, by letter then
// date. Search results keep their order. For the orders by host and by letter, returns each
// sorted entry's group key (the upper-case host or letter), so callers need not find it again.
std::vector<QString> sort(std::vector<const THistoryRecord*>& entries, Order order);
// The group key of an entry in the orders by host and by letter.
QString keyOf(const THistoryRecord& record, Order order);

// Where an entry goes in the tree by date, seen from `today`.
struct DatePlace {
    int year = 0;
    int month = 0;  // 1 to 12
    // Inside a recent month: days of this week by name, earlier weeks counted back; in an old
    // month (its oldest entry 59 days or more ago) the entries sit in the month directly.
    enum class Group { kNone, kDay, kWeeksAgo } group = Group::kNone;
    QDate day;        // kDay
    int weeksAgo = 0;  // kWeeksAgo: 1 = last week
};
DatePlace placeByDate(const QDate& date, const QDate& oldestOfMonth, const QDate& today);

// The texts of the group nodes (from the message table and the desktop's locale).
QString yearText(int year);
QString monthText(int month);
QString dayText(const QDate& day, const QDate& today);
QString weeksAgoText(int weeks);

}  // namespace HistoryGrouping

}  // namespace vantrel
