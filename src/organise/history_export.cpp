/*
 * Turns the history entries into an export file, either an HTML table or semicolon-separated text.
 * exportFile reads the whole history through HistoryFile::readAll. render then walks the valid
 * entries, drops those isExported rejects, and emits one row per entry, with the columns named by
 * the digits of Options::fields. Each column digit becomes text through htmlValue or csvValue.
 * Both share dateText, sizeText and elapsedText, so the two formats show the same values. The
 * result is built as one QString, encoded as UTF-8 and written through writeFileAtomically.
 */
#include "organise/history_export.h"

#include <QLocale>
#include <QUrl>
#include <cmath>

#include "common/display_formats.h"
#include "common/message_table.h"
#include "common/ole_date.h"
#include "common/settings_record.h"
#include "organise/history_file.h"
#include "platform/atomic_file.h"
#include "protocols/protocol.h"

namespace vantrel::HistoryExport {

namespace {

// Every output line, titles and rows alike, ends with CR LF in both formats.
constexpr char kLineEnd[] = "\r\n";

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The date and time of an entry in the desktop's short date and long time formats (without
// the time zone, which says nothing in a list of local times).
QString dateText(double date) {
    const QLocale locale = QLocale::system();
    const QDateTime time = dateTimeFromOle(date);
    // The locale's long time format may hold 't' for the time zone; removing it can leave a stray
    // space, which trimmed() drops below.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    return locale.toString(time.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(time.time(), timeFormat.trimmed());
}

QString sizeText(qint64 size) {
    // A size of 0 or less shows as "-" rather than as a number.
    return size > 0 ? QString::number(size) : QStringLiteral("-");
}

// Text for the page: markup characters escaped, a line break as <BR>, so every cell keeps
// its one line of the file.
QString htmlText(const QString& text) {
    // Escaping comes first, so the <BR> tags inserted next are not escaped themselves; CR LF is
    // replaced before a lone CR or LF, so one break gives one <BR>, not two.
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QStringLiteral("\r\n"), QStringLiteral("<BR>"));
    escaped.replace(QLatin1Char('\r'), QStringLiteral("<BR>"));
    return escaped.replace(QLatin1Char('\n'), QStringLiteral("<BR>"));
}

QString htmlLink(const QString& target, const QString& text) {
    return QStringLiteral("<TD><A HREF=\"") + target.toHtmlEscaped() + QStringLiteral("\">") +
           htmlText(text) + QStringLiteral("</A></TD>");
}

QString htmlCell(const QString& text) {
    return QStringLiteral("<TD>") + htmlText(text) + QStringLiteral("</TD>");
}

QString htmlValue(int digit, const THistoryRecord& r) {
    switch (digit) {
        case 1:
            // Only an address whose scheme protocolOfAddress recognises becomes a link; anything
            // else stays plain escaped text.
            if (protocolOfAddress(r.URL)) return htmlLink(r.URL, r.URL);
            return htmlCell(r.URL);
        case 2:
            if (r.path().startsWith(QLatin1Char('/')))
                return htmlLink(QUrl::fromLocalFile(r.path()).toString(QUrl::FullyEncoded),
                                r.path());
            return htmlCell(r.path());
        case 3:
            return htmlCell(r.Comment);
        case 4:
            return QStringLiteral("<TD ALIGN=\"RIGHT\">") + sizeText(r.FileSize) +
                   QStringLiteral("</TD>");
        case 5:
            return htmlCell(dateText(r.Date));
        case 6:
            return htmlCell(elapsedText(r.FileSize, r.AverageSpeed));
    }
    return {};
}

// A field quoted when it holds the separator, a quote or a line break.
QString csvField(const QString& text) {
    // Semicolon is the separator, so a field holding it, a quote or a line break is wrapped in
    // quotes with each inner quote doubled: a"b becomes "a""b".
    const bool needsQuotes = text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"')) ||
                             text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    if (!needsQuotes) return text;
    QString inner = text;
    return quoted(inner.replace(QLatin1Char('"'), QStringLiteral("\"\"")));
}

QString csvValue(int digit, const THistoryRecord& r) {
    switch (digit) {
        case 1:
            return csvField(r.URL);
        case 2:
            return csvField(r.path());
        case 3: {
            // Semicolons in a comment become spaces before quoting, so a comment never carries a
            // separator, even inside quotes.
            QString comment = r.Comment;
            return csvField(comment.replace(QLatin1Char(';'), QLatin1Char(' ')));
        }
        case 4:
            return sizeText(r.FileSize);
        case 5:
            return csvField(dateText(r.Date));
        case 6:
            return elapsedText(r.FileSize, r.AverageSpeed);
    }
    return {};
}

QList<int> digitsOf(const QString& fields) {
    QList<int> digits;
    // Characters other than 1 to 6 are ignored, while order and repeats are kept: "1x42" gives
    // columns 1, 4, 2, and "11" shows the address twice.
    for (const QChar c : fields)
        if (c >= QLatin1Char('1') && c <= QLatin1Char('6')) digits << c.digitValue();
    return digits;
}

}  // namespace

Options Options::fromSettings(const TDataRec& settings) {
    Options options;
    // Any stored format other than CSV falls back to HTML.
    options.format = settings.ExpFormat == kCSV ? kCSV : kHTML;
    options.fields = settings.ExpFields;
    options.period = settings.ExpPeriod;
    options.since = settings.ExpSince;
    options.to = settings.ExpTo;
    options.completedOnly = settings.ExpCompleted;
    return options;
}

QString columnTitle(int digit) {
    // Column digit 1 takes message 0, and digit 6 takes message 5.
    return Msg(digit - 1);
}

QString elapsedText(qint64 size, double speed) {
    if (size <= 0 || speed <= 0) return QStringLiteral("-");
    // The quotient is floored before it goes to TimeSpan: size 1000 at speed 300 gives 3.
    return DisplayFormats::TimeSpan(
        static_cast<qint64>(std::floor(static_cast<double>(size) / speed)));
}

bool isExported(const THistoryRecord& record, const Options& options) {
    // Invalid entries, and entries not completed when completedOnly is set, are left out before
    // the date range is checked.
    if (!record.valid()) return false;
    if (options.completedOnly && !record.completed()) return false;
    if (options.period) {
        // The pickers give days: the range runs from the start of the first to the end of
        // the last.
        const double from = std::floor(options.since);
        // With since 45000.7 and to 45002.3, entries dated from 45000 up to but not including
        // 45003 are kept, so the whole last day is in.
        const double until = std::floor(options.to) + 1;
        if (record.Date < from || record.Date >= until) return false;
    }
    return true;
}

QByteArray render(const std::vector<THistoryRecord>& records, const Options& options) {
    const QList<int> digits = digitsOf(options.fields);
    QString out;
    // line appends a text and the line end, so every row and tag lands on its own line.
    const auto line = [&out](const QString& text) {
        out += text;
        out += QLatin1String(kLineEnd);
    };
    if (options.format == kHTML) {
        line(
            QStringLiteral("<HTML><HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                           "charset=utf-8\"></HEAD><BODY BGCOLOR=\"WHITE\"><FONT FACE=\"ARIAL\" "
                           "SIZE=-1><TABLE>"));
        line(QStringLiteral("<TR>"));
        // The title row follows the same digits as the data rows, so the columns line up.
        for (const int digit : digits)
            line(QStringLiteral("<TD><B>") + columnTitle(digit).toHtmlEscaped() +
                 QStringLiteral("</B></TD>"));
        line(QStringLiteral("</TR>"));
    } else {
        QStringList titles;
        for (const int digit : digits)
            titles << csvField(columnTitle(digit));
        line(titles.join(QLatin1Char(';')));
    }
    for (const THistoryRecord& record : records) {
        // Entries the options leave out produce no row at all, not an empty one.
        if (!isExported(record, options)) continue;
        if (options.format == kHTML) {
            line(QStringLiteral("<TR>"));
            for (const int digit : digits)
                line(htmlValue(digit, record));
            line(QStringLiteral("</TR>"));
        } else {
            QStringList values;
            for (const int digit : digits)
                values << csvValue(digit, record);
            line(values.join(QLatin1Char(';')));
        }
    }
    if (options.format == kHTML) line(QStringLiteral("</TABLE></FONT></BODY></HTML>"));
    // The bytes are UTF-8, matching the charset the HTML head declares.
    return out.toUtf8();
}

bool exportFile(const QString& historyPath, const QString& outputPath, const Options& options,
                QString* error) {
    // A missing history reads as kMissing with no records, so the export still writes a file with
    // the titles only; only kFailed stops it. Entries passed over as damaged are simply absent.
    const HistoryFile::ReadResult history = HistoryFile::readAll(historyPath);
    if (history.status == HistoryFile::ReadResult::Status::kFailed) {
        if (error) *error = history.error;
        return false;
    }
    return writeFileAtomically(outputPath, render(history.records, options), 0644, error);
}

}  // namespace vantrel::HistoryExport
