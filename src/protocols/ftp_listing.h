#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <optional>

namespace vantrel {

// One line of a directory listing as FTP servers write it: Unix ("drwxr-xr-x 2 user group
// 4096 Jan 01 12:00 name", the group or the link count may be missing) or DOS ("01-02-23
// 10:00AM <DIR> name").
struct FtpListingEntry {
    QByteArray name;        // as the server sent it, blanks included
    QByteArray linkTarget;  // a symbolic link's " -> target", without the arrow
    qsizetype nameStart = 0;  // where the name starts in the line
    bool folder = false;
    bool link = false;
    std::optional<qint64> size;  // a regular file's size, when it fits
    QDateTime modified;          // UTC; invalid when the line has no usable date
};

// The entry a listing line describes; nullopt for any other line ("total 12", a blank...).
// `today` places dates without a year: a date that would lie in the future is last year's.
std::optional<FtpListingEntry> ParseListingLine(QByteArrayView line, QDate today);

// The HTTP date of an entry's time, "Tue, 02 Jan 2024 15:04:00 GMT"; empty when it has none.
QByteArray HttpDate(const QDateTime& utc);

// Turns a listing that arrives in pieces into an HTML page: every entry's name becomes a link
// whose target is the name itself, relative and escaped (a folder's ends in "/"); all text is
// escaped. A line longer than the bound is shown cut, never buffered whole.
class FtpListingPage {
public:
    static constexpr qsizetype kMaxLine = 8 * 1024;

    explicit FtpListingPage(QDate today) : today_(today) {}

    // The page for the complete lines among `bytes` (the first call's output begins the page).
    QByteArray feed(QByteArrayView bytes);
    // The rest of the page once the listing ended.
    QByteArray finish();

private:
    QByteArray line(QByteArrayView text) const;
    QByteArray begin();

    QDate today_;
    QByteArray tail_;
    bool started_ = false;
    bool skipping_ = false;  // inside a line that was too long
};

// The entry of the listing of one file (a "LIST name" answer) that describes `name`: the first
// line naming it; nullopt when none does. `lines` tells how many non-empty lines there were.
std::optional<FtpListingEntry> FindListingEntry(QByteArrayView listing, QByteArrayView name,
                                                QDate today, int* lines = nullptr);

}  // namespace vantrel
