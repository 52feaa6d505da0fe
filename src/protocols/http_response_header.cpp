/*
 * Finds the end of a response header in bytes that arrive in reads, and parses header fields.
 * HeaderScanner::feed appends each read to one buffer and searches from scanFrom_ with
 * findBlankLine. For each blank line it decides whether that line ends the header or belongs
 * inside it; at the first one it parses the text before it with HttpResponseHeader to learn
 * whether the answer is multipart. Once the state leaves kIncomplete it stays there until reset().
 * HttpResponseHeader splits the text into name/value pairs, and its numeric accessors go through
 * parseNumber, which accepts plain decimal digits only.
 */
#include "protocols/http_response_header.h"

#include <algorithm>
#include <array>
#include <limits>

namespace vantrel {

namespace {

// The blank-line forms, in the order that decides between two starting at one place.
constexpr std::array<QByteArrayView, 5> kEnds = {"\r\n\r\n", "\n\r\n\r", "\n\n", "\r\r", "\n\r\n"};
constexpr qsizetype kLongestEnd = 4;

struct BlankLine {
    qsizetype start = -1;  // -1: none
    qsizetype end = -1;    // the position after it
};

// The earliest blank line starting at or after `from`.
BlankLine findBlankLine(const QByteArray& text, qsizetype from) {
    // Searches for each form separately and keeps the lowest start. On a tie the form listed first
    // in kEnds wins, because only a strictly smaller start replaces the best so far; in
    // "a\n\r\n\rb" the four-byte form is taken, ending after the second CR.
    BlankLine best;
    for (const QByteArrayView end : kEnds) {
        const qsizetype at = text.indexOf(end, from);
        if (at >= 0 && (best.start < 0 || at < best.start)) best = {at, at + end.size()};
    }
    return best;
}

bool startsWithIgnoringCase(QByteArrayView text, QByteArrayView prefix) {
    return text.size() >= prefix.size() &&
           text.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

std::optional<qint64> parseNumber(QByteArrayView text) {
    if (text.isEmpty()) return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Stops before value * 10 + 9 could exceed the qint64 maximum, so an overlong digit string
        // gives nullopt instead of wrapping.
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

HeaderScanner::State HeaderScanner::feed(const char* data, qint64 length) {
    // Once the header is complete or refused, further bytes are ignored and not buffered.
    if (state_ != State::kIncomplete) return state_;
    buffer_.append(data, length);

    constexpr QByteArrayView kContentRange = "content-range:";
    for (BlankLine blank = findBlankLine(buffer_, scanFrom_); blank.start >= 0;
         blank = findBlankLine(buffer_, scanFrom_)) {
        // Decided only at the first blank line found, from the Content-Type of the text before it;
        // both "multipart/" and "boundary=" must appear.
        if (!multipartBlankToSkip_) {
            const QByteArray type = HttpResponseHeader(buffer_.first(blank.start))
                                        .value("Content-Type")
                                        .value_or(QByteArray())
                                        .toLower();
            multipartBlankToSkip_ = type.contains("multipart/") && type.contains("boundary=");
        }
        const QByteArrayView after = QByteArrayView(buffer_).sliced(blank.end);
        // A Content-Range line after the blank line means the header goes on, and the search
        // resumes after this blank line.
        if (startsWithIgnoringCase(after, kContentRange)) {
            scanFrom_ = blank.end;
            continue;
        }
        // The start of what may become a Content-Range line: wait for the rest of it.
        if (!after.isEmpty() && after.size() < kContentRange.size() &&
            startsWithIgnoringCase(kContentRange, after))
            return putOff(blank.start, blank.end);
        if (*multipartBlankToSkip_) {
            // A blank line at the end of what came may still grow ("\n\r\n", then "\r"),
            // and passing over it is final: the next bytes decide.
            if (after.isEmpty()) return putOff(blank.start, blank.end);
            // Only the first blank line is passed over this way; any later one ends the header.
            multipartBlankToSkip_ = false;
            scanFrom_ = blank.end;
            continue;
        }
        // end_ includes the blank line itself, so header() ends with it and body() starts right
        // after it. A header found ending past 64 KiB is still refused.
        end_ = blank.end;
        state_ = end_ <= kMaxHeaderBytes ? State::kComplete : State::kTooLarge;
        return state_;
    }
    // A blank line not found yet may begin in the last bytes.
    scanFrom_ = std::max(scanFrom_, buffer_.size() - (kLongestEnd - 1));
    // Without an end found, the buffer size alone is checked against the cap; e.g. 65537 bytes
    // without a blank line give kTooLarge.
    if (buffer_.size() > kMaxHeaderBytes) state_ = State::kTooLarge;
    return state_;
}

HeaderScanner::State HeaderScanner::putOff(qsizetype start, qsizetype end) {
    // The next feed searches again from this blank line, so it is weighed once more together with
    // the bytes that follow.
    scanFrom_ = start;
    // The header ends here or later: past the cap, whatever comes next is refused.
    if (end > kMaxHeaderBytes) state_ = State::kTooLarge;
    return state_;
}

HttpResponseHeader::HttpResponseHeader(const QByteArray& text) : text_(text) {
    // Splits on LF and drops one trailing CR per line, skipping index 0, the status line. Lines
    // with no colon, or starting with one, are ignored; repeated names are all kept, in order.
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r')) line.chop(1);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        fields_.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
}

// Linear search in which the first field with that name wins over later ones.
std::optional<QByteArray> HttpResponseHeader::value(QByteArrayView name) const {
    for (const auto& [fieldName, fieldValue] : fields_)
        if (fieldName.compare(name, Qt::CaseInsensitive) == 0) return fieldValue;
    return std::nullopt;
}

QList<QByteArray> HttpResponseHeader::values(QByteArrayView name) const {
    QList<QByteArray> found;
    for (const auto& [fieldName, fieldValue] : fields_)
        if (fieldName.compare(name, Qt::CaseInsensitive) == 0) found << fieldValue;
    return found;
}

int HttpResponseHeader::statusCode() const {
    const QByteArrayView text(text_);
    if (!startsWithIgnoringCase(text, "http") && !startsWithIgnoringCase(text, "rtsp") &&
        !startsWithIgnoringCase(text, "icy"))
        return 0;
    // The three characters after the first space are the code; e.g. "ICY 200 OK" gives 200, and a
    // line too short to hold three digits gives 0.
    const qsizetype blank = text.indexOf(' ');
    if (blank < 0 || blank + 4 > text.size()) return 0;
    const std::optional<qint64> status = parseNumber(text.sliced(blank + 1, 3));
    if (!status) return 0;
    // E.g. "HTTP/1.1 404" with "Status: 200" yields 200; a Status value outside 200 to 599, or one
    // that is not a number, leaves 404.
    if (*status >= 400) {
        if (const auto override = value("Status")) {
            const std::optional<qint64> replaced = parseNumber(override->trimmed());
            if (replaced && *replaced >= 200 && *replaced <= 599)
                return static_cast<int>(*replaced);
        }
    }
    return static_cast<int>(*status);
}

std::optional<qint64> HttpResponseHeader::contentLength() const {
    const std::optional<QByteArray> text = value("Content-Length");
    if (!text) return std::nullopt;
    QByteArray digits = *text;
    // E.g. "1 234" followed by a double quote becomes 1234.
    digits.replace(' ', QByteArray());
    if (digits.endsWith('"')) digits.chop(1);
    return parseNumber(digits);
}

std::optional<HttpResponseHeader::ContentRange> HttpResponseHeader::contentRange() const {
    const std::optional<QByteArray> text = value("Content-Range");
    if (!text) return std::nullopt;
    QByteArrayView rest = QByteArrayView(*text).trimmed();
    if (startsWithIgnoringCase(rest, "bytes")) rest = rest.sliced(5).trimmed();
    if (rest.startsWith('=')) rest = rest.sliced(1).trimmed();  // a common misspelling
    const qsizetype slash = rest.indexOf('/');
    if (slash < 0) return std::nullopt;
    ContentRange range;
    const QByteArrayView span = rest.first(slash).trimmed();
    const QByteArrayView total = rest.sliced(slash + 1).trimmed();
    if (total != "*") {
        const auto value = parseNumber(total);
        if (!value) return std::nullopt;
        range.total = *value;
    }
    if (span != "*") {
        const qsizetype dash = span.indexOf('-');
        if (dash < 0) return std::nullopt;
        const auto first = parseNumber(span.first(dash).trimmed());
        const auto last = parseNumber(span.sliced(dash + 1).trimmed());
        if (!first || !last || *last < *first) return std::nullopt;
        range.first = *first;
        range.last = *last;
    }
    return range;
}

bool HttpResponseHeader::isChunked() const {
    // Any Transfer-Encoding field whose lower-cased value contains "chunked" counts, so "gzip,
    // chunked" is chunked too.
    for (const QByteArray& encoding : values("Transfer-Encoding"))
        if (encoding.toLower().contains("chunked")) return true;
    return false;
}

QString HttpStatusText(int code) {
    switch (code) {
        case 200:
            return QStringLiteral("OK");
        case 206:
            return QStringLiteral("Partial Content");
        case 301:
        case 302:
        case 303:
            return QStringLiteral("Object Moved");
        case 304:
            return QStringLiteral("Not Modified");
        case 400:
            return QStringLiteral("Bad Request");
        case 401:
            return QStringLiteral("Unauthorized");
        case 403:
            return QStringLiteral("Forbidden");
        case 404:
            return QStringLiteral("Not Found");
        case 406:
            return QStringLiteral("No acceptable objects found");
        case 407:
            return QStringLiteral("Proxy Authentication Required");
        case 503:
            return QStringLiteral("Service Unavailable");
        default:
            // Codes without their own text: 5xx share one generic text, and everything else is
            // "Unknown".
            return code >= 500 && code <= 599 ? QStringLiteral("Server/Gateway error")
                                              : QStringLiteral("Unknown");
    }
}

}  // namespace vantrel
