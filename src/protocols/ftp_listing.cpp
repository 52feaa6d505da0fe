/*
 * Parses directory listing lines in Unix ls style and DOS style into entries, and turns a listing
 * that arrives in chunks into an HTML page where each name is a relative link. ParseListingLine
 * splits a line into blank-separated fields and, from the first field, picks parseUnix or
 * parseDos. FtpListingPage keeps an unfinished line in tail_, cuts lines longer than kMaxLine, and
 * passes each complete line to line(), which parses it again to find where the name starts. feed
 * and finish both call begin first, so the page prefix is produced exactly once. FindListingEntry
 * scans the answer to "LIST name" for the line naming that file.
 */
#include "protocols/ftp_listing.h"

#include <QLocale>
#include <QTimeZone>
#include <vector>

#include "protocols/ftp_reply.h"

namespace vantrel {

namespace {

// A half-open byte range [start, end) of one field within its line.
struct Field {
    qsizetype start;
    qsizetype end;
};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Only spaces and tabs separate fields, and runs of them count as one separator: "a  b" gives
// {0,1} and {3,4}.
std::vector<Field> fieldsOf(QByteArrayView line) {
    std::vector<Field> fields;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i >= line.size()) break;
        const qsizetype start = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        fields.push_back({start, i});
    }
    return fields;
}

// Gives 1 to 12 for a three-letter month name in any letter case, and 0 for anything else.
int monthOf(QByteArrayView text) {
    static constexpr const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                              "jul", "aug", "sep", "oct", "nov", "dec"};
    if (text.size() != 3) return 0;
    const QByteArray lower = text.toByteArray().toLower();
    for (int m = 0; m < 12; ++m)
        if (lower == kMonths[m]) return m + 1;
    return 0;
}

bool allDigits(QByteArrayView text) {
    if (text.isEmpty()) return false;
    for (const char c : text)
        if (!isDigit(c)) return false;
    return true;
}

// Checks a mode such as "-rw-r--r--": a type letter followed by nine permission characters; bytes
// past the tenth are not checked.
bool isUnixMode(QByteArrayView text) {
    if (text.size() < 10 || !QByteArrayView("-dlbcps").contains(text[0])) return false;
    for (qsizetype i = 1; i < 10; ++i)
        if (!QByteArrayView("rwxsStTl-").contains(text[i])) return false;
    return true;
}

// "HH:MM" as a time, else invalid.
QTime clockOf(QByteArrayView text) {
    const qsizetype colon = text.indexOf(':');
    // One or two digits must come before the colon and exactly two after it, so "9:05" and "09:05"
    // pass while "905" and "9:5" do not. QTime is invalid for hours over 23 or minutes over 59.
    if (colon < 1 || colon > 2 || text.size() - colon - 1 != 2) return {};
    const auto hours = ParseBoundedNumber(text.first(colon));
    const auto minutes = ParseBoundedNumber(text.sliced(colon + 1));
    if (!hours || !minutes) return {};
    return QTime(static_cast<int>(*hours), static_cast<int>(*minutes));
}

// nameStart records the name's position in the whole line, so the page can copy the text before
// the name unchanged.
void setName(FtpListingEntry& entry, QByteArrayView line, qsizetype start) {
    QByteArrayView name = line.sliced(start);
    entry.nameStart = start;
    if (entry.link) {
        // Only a link's name is split at " -> "; arrow > 0 keeps a name that begins with the arrow
        // whole.
        if (const qsizetype arrow = name.indexOf(QByteArrayView(" -> ")); arrow > 0) {
            entry.linkTarget = name.sliced(arrow + 4).toByteArray();
            name = name.first(arrow);
        }
    }
    entry.name = name.toByteArray();
}

std::optional<FtpListingEntry> parseUnix(QByteArrayView line, const std::vector<Field>& f,
                                         QDate today) {
    const auto text = [&](size_t i) { return line.sliced(f[i].start, f[i].end - f[i].start); };
    // The date is a month name, a day and a time or a year; the size stands before it.
    for (size_t m = 2; m + 3 < f.size() && m <= 6; ++m) {
        const int month = monthOf(text(m));
        if (month == 0 || !allDigits(text(m + 1))) continue;
        const int day = static_cast<int>(ParseBoundedNumber(text(m + 1)).value_or(0));
        const QTime clock = clockOf(text(m + 2));
        const bool year = text(m + 2).size() == 4 && allDigits(text(m + 2));
        // The third date field must be either a clock or a four-digit year.
        if (!clock.isValid() && !year) continue;

        FtpListingEntry entry;
        entry.folder = line[0] == 'd';
        entry.link = line[0] == 'l';
        // Only regular files get a size, taken from the field just before the month; if that field
        // does not parse, size stays empty.
        if (line[0] == '-') entry.size = ParseBoundedNumber(text(m - 1));
        QDate date;
        if (year) {
            date = QDate(static_cast<int>(*ParseBoundedNumber(text(m + 2))), month, day);
        } else {
            // Without a year the date is within the last twelve months.
            date = QDate(today.year(), month, day);
            // Example: with today 2024-03-10, "Dec 25 10:00" first gives 2024-12-25, which is
            // later than tomorrow, so it becomes 2023-12-25. A date up to tomorrow stays in this
            // year.
            if (date.isValid() && date > today.addDays(1)) date = date.addYears(-1);
        }
        // A day of 0 or one past the month's end gives an invalid date, and modified stays unset.
        // A line dated by its year has no clock, so midnight is used.
        if (date.isValid())
            entry.modified = QDateTime(date, year ? QTime(0, 0) : clock, Qt::UTC);
        setName(entry, line, f[m + 3].start);
        return entry;
    }
    return std::nullopt;
}

std::optional<FtpListingEntry> parseDos(QByteArrayView line, const std::vector<Field>& f) {
    if (f.size() < 4) return std::nullopt;
    const auto text = [&](size_t i) { return line.sliced(f[i].start, f[i].end - f[i].start); };
    const QByteArrayView day = text(0);
    // Accepts "MM-DD-YY" or "MM-DD-YYYY"; ParseBoundedNumber below rejects any part that is not
    // all digits.
    if ((day.size() != 8 && day.size() != 10) || day[2] != '-' || day[5] != '-') return std::nullopt;
    const auto month = ParseBoundedNumber(day.first(2));
    const auto dayOfMonth = ParseBoundedNumber(day.sliced(3, 2));
    auto year = ParseBoundedNumber(day.sliced(6));
    if (!month || !dayOfMonth || !year) return std::nullopt;
    // Two-digit years: 70 to 99 fall in the 1900s and 00 to 69 in the 2000s, so "23" gives 2023
    // and "85" gives 1985.
    if (day.size() == 8) *year += *year < 70 ? 2000 : 1900;

    QByteArrayView clockText = text(1);
    int extraHours = 0;
    if (clockText.endsWith("PM") || clockText.endsWith("pm")) extraHours = 12;
    // extraHours also serves as the PM flag here, so both "10:00PM" and "10:00AM" lose their
    // two-letter suffix.
    if (extraHours || clockText.endsWith("AM") || clockText.endsWith("am")) clockText.chop(2);
    QTime clock = clockOf(clockText);
    // Example: "03:15PM" becomes 15:15, while "12:30PM" stays 12:30 because its hour is already
    // 12.
    if (clock.isValid() && extraHours && clock.hour() < 12) clock = clock.addSecs(12 * 3600);
    // An AM time at hour 12 is just after midnight, so "12:30AM" becomes 00:30. Comparing sizes
    // with the original field tells whether a suffix was chopped.
    if (clock.isValid() && !extraHours && text(1).size() > clockText.size() && clock.hour() == 12)
        clock = clock.addSecs(-12 * 3600);

    FtpListingEntry entry;
    const QByteArrayView kind = text(2);
    if (kind.compare("<DIR>", Qt::CaseInsensitive) == 0) {
        entry.folder = true;
    } else if (allDigits(kind)) {
        entry.size = ParseBoundedNumber(kind);
    } else {
        // The third field must be "<DIR>" or a size; any other line is not a DOS entry.
        return std::nullopt;
    }
    const QDate date(static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*dayOfMonth));
    if (date.isValid()) entry.modified = QDateTime(date, clock.isValid() ? clock : QTime(0, 0), Qt::UTC);
    setName(entry, line, f[3].start);
    return entry;
}

// Escapes the four characters that could end text or an attribute value in HTML. The reserve
// covers the usual case, where nothing needs escaping.
QByteArray escapeHtml(QByteArrayView text) {
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// A link target that is the name itself: every byte but the unreserved ones escaped, so no
// name can leave the folder, name a scheme or end the attribute.
QByteArray relativeHref(QByteArrayView name, bool folder) {
    // fromRawData wraps the view's bytes for the encoding call. '~' is on the include list, so it
    // is percent-encoded too, while letters, digits, '-', '.' and '_' stay as they are.
    QByteArray out = QByteArray::fromRawData(name.data(), name.size())
                         .toPercentEncoding(QByteArray(), QByteArray("~"));
    // "." and ".." would be read as the folder and its parent.
    if (out == "." || out == "..") out.replace('.', "%2E");
    // A folder's link ends in "/", so relative links on the page for that folder resolve inside
    // it.
    return folder ? out + '/' : out;
}

}  // namespace

std::optional<FtpListingEntry> ParseListingLine(QByteArrayView line, QDate today) {
    // Every trailing CR is removed, so "name\r\r" parses like "name".
    while (line.endsWith('\r'))
        line.chop(1);
    const std::vector<Field> fields = fieldsOf(line);
    // No format fits fewer than four fields: a DOS line needs a date, a time, a kind and a name.
    if (fields.size() < 4) return std::nullopt;
    const QByteArrayView first = line.sliced(fields[0].start, fields[0].end - fields[0].start);
    // A Unix line must start with its mode in the very first column; an indented line is not taken
    // as Unix.
    if (fields[0].start == 0 && isUnixMode(first)) return parseUnix(line, fields, today);
    // first is never empty, because every field holds at least one byte.
    if (isDigit(first[0])) return parseDos(line, fields);
    return std::nullopt;
}

QByteArray HttpDate(const QDateTime& utc) {
    if (!utc.isValid()) return {};
    // QLocale::c() gives English day and month names whatever the user's locale is, as HTTP dates
    // require.
    return QLocale::c()
               .toString(utc.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"))
               .toLatin1() +
           " GMT";
}

QByteArray FtpListingPage::begin() {
    // Only the first call returns the page's opening tags; later calls return an empty array.
    if (started_) return {};
    started_ = true;
    return QByteArrayLiteral("<HTML><PRE>\r\n");
}

QByteArray FtpListingPage::line(QByteArrayView text) const {
    while (text.endsWith('\r'))
        text.chop(1);
    const std::optional<FtpListingEntry> entry = ParseListingLine(text, today_);
    // A line that is not an entry, or an entry whose name came out empty, is shown escaped and
    // without a link.
    if (!entry || entry->name.isEmpty()) return escapeHtml(text) + "\r\n";
    // The text before the name (mode, size and date) is kept as the server sent it, escaped.
    QByteArray out = escapeHtml(text.first(entry->nameStart));
    out += "<a href=\"" + relativeHref(entry->name, entry->folder) + "\">" +
           escapeHtml(entry->name) + "</a>";
    if (entry->link && !entry->linkTarget.isEmpty())
        out += " -&gt; " + escapeHtml(entry->linkTarget);
    return out + "\r\n";
}

QByteArray FtpListingPage::feed(QByteArrayView bytes) {
    QByteArray page = begin();
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        // After a line was cut, bytes are dropped up to and including the next newline, which may
        // only arrive in a later call.
        if (skipping_) {
            if (end < 0) return page;
            skipping_ = false;
            bytes = bytes.sliced(end + 1);
            continue;
        }
        // Without a newline the piece waits in tail_. Example: three pieces of 3000 bytes make
        // 9000 bytes, more than the 8192 allowed, so the first 8192 are shown with "..." and the
        // rest of the line is skipped.
        if (end < 0) {
            tail_.append(bytes.data(), bytes.size());
            if (tail_.size() > kMaxLine) {
                // Shown cut; the rest of the line is dropped as it comes.
                page += escapeHtml(QByteArrayView(tail_).first(kMaxLine)) + "...\r\n";
                tail_.clear();
                skipping_ = true;
            }
            return page;
        }
        // The line is now complete; the newline itself is not stored.
        tail_.append(bytes.data(), end);
        bytes = bytes.sliced(end + 1);
        // A line completed in this call can still be over the bound, because earlier pieces only
        // had to stay within kMaxLine on their own.
        if (tail_.size() > kMaxLine) {
            page += escapeHtml(QByteArrayView(tail_).first(kMaxLine)) + "...\r\n";
        } else {
            page += line(tail_);
        }
        tail_.clear();
    }
    return page;
}

QByteArray FtpListingPage::finish() {
    QByteArray page = begin();
    // A last line without a newline is still rendered, unless it was already shown cut.
    if (!tail_.isEmpty() && !skipping_) page += line(tail_);
    tail_.clear();
    skipping_ = false;
    return page;
}

std::optional<FtpListingEntry> FindListingEntry(QByteArrayView listing, QByteArrayView name,
                                                QDate today, int* lines) {
    int count = 0;
    std::optional<FtpListingEntry> found;
    for (QByteArrayView rest = listing; !rest.isEmpty();) {
        const qsizetype end = rest.indexOf('\n');
        QByteArrayView text = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        while (text.endsWith('\r'))
            text.chop(1);
        // Blank lines and lines of only whitespace are not counted.
        if (text.trimmed().isEmpty()) continue;
        ++count;
        // Counting goes on after a match, so `lines` reports the whole listing.
        if (found) continue;
        const auto entry = ParseListingLine(text, today);
        if (!entry) continue;
        // A listing of one file names it by itself or by its path.
        const QByteArrayView entryName(entry->name);
        // Example: "a.txt" matches "A.TXT" and "/pub/a.txt" but not "data.txt", because a '/' must
        // come right before the matching end.
        const bool same = entryName.compare(name, Qt::CaseInsensitive) == 0 ||
                          (entryName.size() > name.size() &&
                           entryName.sliced(entryName.size() - name.size())
                                   .compare(name, Qt::CaseInsensitive) == 0 &&
                           entryName[entryName.size() - name.size() - 1] == '/');
        if (same) found = entry;
    }
    if (lines) *lines = count;
    return found;
}

}  // namespace vantrel
