#pragma once

#include <QList>
#include <QLocale>
#include <QString>

namespace vantrel {

class TDClass;

// The rows of the Info View for the selected download, and the texts they are made of.
namespace InfoRows {

struct Row {
    QString caption;
    QString value;
};

// File, URL, Comment, Category, File size, Download directory, Number of threads, Last
// start time, Scheduled time, File modification date, Resume; every value "-" without a
// download. `category` is the download's category name (empty: "-").
QList<Row> of(const TDClass* job, const QString& category, const QLocale& locale = {});

// "Once at December 24, 18:30", "Daily at 07:00", "Every Monday at 07:00", "Monthly at 3,
// 07:00", "Yearly at March 3, 07:00", "Every 02:30", or "Not specified".
QString scheduleText(const TDClass& job, const QLocale& locale = {});

// A stored date-time as short date + blank + long time, or "Unknown".
QString dateTimeText(double oleDays, const QLocale& locale = {});

}  // namespace InfoRows

}  // namespace vantrel
