/*
 * Assembles FTP control-connection replies from a byte stream and pulls values out of single
 * replies. FtpReplyReader::feed splits the stream into lines and keeps an incomplete line in
 * partial_. takeLine groups the lines into replies and holds a multi-line reply in current_ until
 * its closing line. Once failed_ is set, every later feed returns false. The free functions each
 * take one reply's text and return the port, size, time or folder it carries, or nothing.
 */
#include "protocols/ftp_reply.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace vantrel {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The code of a line that starts with three digits, else 0.
int codeOf(QByteArrayView line) {
    // Example: "227 Entering" gives 227, while "22" and "x27" give 0.
    if (line.size() < 3 || !isDigit(line[0]) || !isDigit(line[1]) || !isDigit(line[2])) return 0;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

}  // namespace

bool FtpReplyReader::feed(QByteArrayView bytes, std::vector<FtpReply>& replies) {
    // After a failure the reader no longer knows where a reply starts, so it produces nothing
    // more.
    if (failed_) return false;
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        if (end < 0) {
            partial_.append(bytes.data(), bytes.size());
            // A line without its end may grow over several calls; once it is past kMaxLine the
            // reader fails instead of buffering more.
            if (partial_.size() > kMaxLine) failed_ = true;
            return !failed_;
        }
        partial_.append(bytes.data(), end);
        bytes = bytes.sliced(end + 1);
        if (partial_.size() > kMaxLine) {
            failed_ = true;
            return false;
        }
        // std::exchange moves the line out and leaves partial_ empty for the next line.
        QByteArray line = std::exchange(partial_, QByteArray());
        // Only a single CR, the one belonging to the line's end, is removed.
        if (line.endsWith('\r')) line.chop(1);
        if (!takeLine(line, replies)) {
            failed_ = true;
            return false;
        }
    }
    return true;
}

bool FtpReplyReader::takeLine(QByteArrayView line, std::vector<FtpReply>& replies) {
    const int code = codeOf(line);
    if (!inMultiLine_) {
        // Lines outside a reply carry nothing a client could use.
        if (code == 0) return true;
        current_ = FtpReply{code, line.toByteArray()};
        // A hyphen after the code opens a multi-line reply: "230-Welcome" waits for a line
        // starting "230 ". current_.text keeps this first line.
        if (line.size() > 3 && line[3] == '-') {
            inMultiLine_ = true;
            return true;
        }
        replies.push_back(std::move(current_));
        current_ = {};
        return true;
    }
    // The check counts the two bytes of "\r\n" about to be added, so a reply's text never grows
    // past kMaxReply.
    if (current_.text.size() + line.size() + 2 > kMaxReply) return false;
    current_.text += "\r\n";
    current_.text += line;
    // Only the same code followed by a space, or by nothing, ends the reply; "230-more" or "150 x"
    // inside a 230 reply are just more text.
    if (code == current_.code && (line.size() == 3 || line[3] == ' ')) {
        inMultiLine_ = false;
        replies.push_back(std::move(current_));
        current_ = {};
    }
    return true;
}

std::optional<qint64> ParseBoundedNumber(QByteArrayView digits) {
    // At most 18 digits keeps the value below 10^18, under qint64's maximum of about 9.22 × 10^18,
    // so the loop cannot overflow.
    if (digits.isEmpty() || digits.size() > 18) return std::nullopt;
    qint64 value = 0;
    for (const char c : digits) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<quint16> ParsePasvPort(QByteArrayView reply) {
    static const QRegularExpression six(QStringLiteral(
        "(\\d{1,3})\\s*,\\s*(\\d{1,3})\\s*,\\s*(\\d{1,3})\\s*,\\s*(\\d{1,3})\\s*,\\s*(\\d{1,3})"
        "\\s*,\\s*(\\d{1,3})"));
    // The code is skipped so its digits cannot start the match; a reply shorter than three bytes
    // leaves empty text and no match.
    const QString text = QString::fromLatin1(reply.sliced(std::min<qsizetype>(3, reply.size())));
    const QRegularExpressionMatch match = six.match(text);
    if (!match.hasMatch()) return std::nullopt;
    int numbers[6];
    for (int i = 0; i < 6; ++i) {
        // \d{1,3} allows values up to 999, so any value over 255 is refused.
        numbers[i] = match.captured(i + 1).toInt();
        if (numbers[i] > 255) return std::nullopt;
    }
    // Example: "(10,0,0,1,25,46)" gives 25 × 256 + 46 = 6446. The four address numbers are
    // range-checked but not used.
    const int port = numbers[4] * 256 + numbers[5];
    if (port == 0) return std::nullopt;
    return static_cast<quint16>(port);
}

std::optional<quint16> ParseEpsvPort(QByteArrayView reply) {
    const qsizetype open = reply.indexOf('(');
    // There must be room for "(", three delimiters and at least one more byte, so open + 5 may not
    // exceed the size.
    if (open < 0 || open + 5 > reply.size()) return std::nullopt;
    const char delimiter = reply[open + 1];
    // The delimiter must be a printable character that is not a digit, as '|' is in "(|||6446|)",
    // and all three must be the same.
    if (delimiter < 33 || delimiter > 126 || isDigit(delimiter)) return std::nullopt;
    if (reply[open + 2] != delimiter || reply[open + 3] != delimiter) return std::nullopt;
    const QByteArrayView rest = reply.sliced(open + 4);
    const qsizetype close = rest.indexOf(delimiter);
    // One to five digits must come before the closing delimiter; close 0 would mean an empty port.
    if (close <= 0 || close > 5) return std::nullopt;
    const std::optional<qint64> port = ParseBoundedNumber(rest.first(close));
    if (!port || *port < 1 || *port > 65535) return std::nullopt;
    return static_cast<quint16>(*port);
}

std::optional<qint64> ParseSizeReply(QByteArrayView reply) {
    // The reply needs "213 " and at least one more byte. The digits run from the fifth byte up to
    // the first non-digit, so "213 1024 x" gives 1024, and "213 abc" gives nothing because the run
    // is empty.
    if (reply.size() < 5 || codeOf(reply) != 213) return std::nullopt;
    QByteArrayView rest = reply.sliced(4);
    qsizetype end = 0;
    while (end < rest.size() && isDigit(rest[end]))
        ++end;
    return ParseBoundedNumber(rest.first(end));
}

std::optional<qint64> ParseOpeningSize(QByteArrayView reply) {
    // Example: "150 Opening data connection for f (12345 bytes)" gives 12345; the digits must
    // follow "(" directly.
    const qsizetype mark = reply.indexOf(QByteArrayView(" bytes)"));
    if (mark <= 0) return std::nullopt;
    qsizetype start = mark;
    while (start > 0 && isDigit(reply[start - 1]))
        --start;
    if (start == 0 || reply[start - 1] != '(') return std::nullopt;
    return ParseBoundedNumber(reply.sliced(start, mark - start));
}

QByteArray ParseMdtmReply(QByteArrayView reply) {
    // The 18 bytes are "213 " plus a 14-digit stamp.
    if (reply.size() < 18 || codeOf(reply) != 213) return {};
    const QByteArrayView stamp = reply.sliced(4, 14);
    for (const char c : stamp)
        if (!isDigit(c)) return {};
    const QDateTime time = QDateTime::fromString(QString::fromLatin1(stamp),
                                                 QStringLiteral("yyyyMMddHHmmss"));
    if (!time.isValid()) return {};
    // The stamp is taken as UTC: fromString yields local time, so the date and time are rebuilt
    // with Qt::UTC.
    const QDateTime utc(time.date(), time.time(), Qt::UTC);
    return QLocale::c().toString(utc, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1() +
           " GMT";
}

QByteArray ParsePwdReply(QByteArrayView reply) {
    if (codeOf(reply) != 257) return {};
    const qsizetype open = reply.indexOf('"');
    if (open < 0) return {};
    QByteArray folder;
    for (qsizetype i = open + 1; i < reply.size(); ++i) {
        const char c = reply[i];
        // Only a quoted name inside a single line is accepted; a line break before the closing
        // quote gives empty.
        if (c == '\r' || c == '\n') return {};
        if (c != '"') {
            folder += c;
            continue;
        }
        // A doubled quote stands for one quote: "/a""b" gives /a"b.
        if (i + 1 < reply.size() && reply[i + 1] == '"') {
            folder += '"';
            ++i;
            continue;
        }
        // Only an absolute folder is returned; a relative one gives empty.
        return folder.startsWith('/') ? folder : QByteArray();
    }
    return {};
}

}  // namespace vantrel
