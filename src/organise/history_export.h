#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "organise/history_record.h"

namespace vantrel {

struct TDataRec;

// The history written out as an HTML table or as semicolon-separated text, with the columns,
// date range and completed-only choice the user made (settings Exp...).
namespace HistoryExport {

enum Format { kHTML = 0, kCSV = 1 };

struct Options {
    Format format = kHTML;
    QString fields = QStringLiteral("124");  // column digits 1 to 6, in output order
    bool period = false;
    double since = -1;  // both whole days, the "to" day included to its end
    double to = -1;
    bool completedOnly = true;

    static Options fromSettings(const TDataRec& settings);
};

// The title of column `digit` (message digit - 1).
QString columnTitle(int digit);
// Size ÷ average speed as a time span; "-" unless both are above 0.
QString elapsedText(qint64 size, double speed);
// Whether the options export `record`.
bool isExported(const THistoryRecord& record, const Options& options);

// The text of the file for these entries (those the options leave out are skipped).
// Everything from the entries is escaped (HTML) or quoted (CSV); only addresses of the
// schemes the program knows become links, a file path as a file:// link.
QByteArray render(const std::vector<THistoryRecord>& records, const Options& options);

// Reads `historyPath` and writes `outputPath` through a temporary file, so an old file of that
// name stays until the new one is complete. False (with the reason) when the history cannot
// be read or the file cannot be written.
bool exportFile(const QString& historyPath, const QString& outputPath, const Options& options,
                QString* error = nullptr);

}  // namespace HistoryExport

}  // namespace vantrel
