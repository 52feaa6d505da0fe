#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace vantrel {

// Finds where a response header ends in bytes that arrive in pieces. The end is the earliest
// blank line in any of the forms servers send ("\r\n\r\n", "\n\r\n\r", "\n\n", "\r\r",
// "\n\r\n"); a blank line followed by a "Content-Range:" line, and the first blank line of a
// multipart answer, do not end it. Zero bytes are ordinary bytes here: whatever follows the
// header is body and is kept whole.
class HeaderScanner {
public:
    // Larger headers are refused: no real server needs them, and a hostile one could make
    // us buffer without end.
    static constexpr qsizetype kMaxHeaderBytes = 64 * 1024;

    enum class State { kIncomplete, kComplete, kTooLarge };

    // Appends bytes. When the header is complete, header() holds it (through its blank line)
    // and body() the bytes after it.
    State feed(const char* data, qint64 length);

    State state() const { return state_; }
    QByteArray header() const { return buffer_.left(end_); }
    QByteArray body() const { return buffer_.mid(end_); }
    // Everything fed so far.
    const QByteArray& buffered() const { return buffer_; }

    void reset() { *this = HeaderScanner(); }

private:
    // Leaves the decision on the blank line at `start` to the next bytes.
    State putOff(qsizetype start, qsizetype end);

    State state_ = State::kIncomplete;
    QByteArray buffer_;
    qsizetype end_ = 0;
    // Where the search for the end goes on: every blank line before it has been dealt with, so
    // a read costs only its own bytes however the header is cut into reads.
    qsizetype scanFrom_ = 0;
    // Decided at the first blank line: whether it only ends the outer header of a multipart
    // answer. Once that blank line is passed, false.
    std::optional<bool> multipartBlankToSkip_;
};

// A parsed response header. Field names are matched as whole names, without regard to case.
class HttpResponseHeader {
public:
    explicit HttpResponseHeader(const QByteArray& text = {});

    // The status of the status line ("HTTP/1.1 206 ...", also "RTSP/1.0" and "ICY"); for 400
    // and above a "Status:" field with a whole number from 200 to 599 replaces it. 0 when the
    // text has no status line.
    int statusCode() const;

    // The value of the first field of that name, trimmed; nullopt when there is none.
    std::optional<QByteArray> value(QByteArrayView name) const;
    QList<QByteArray> values(QByteArrayView name) const;

    // Content-Length, blanks and a trailing double quote removed; nullopt when missing or
    // not a non-negative number.
    std::optional<qint64> contentLength() const;

    struct ContentRange {
        qint64 first = -1;  // -1 when the range is "*" (an unsatisfied range)
        qint64 last = -1;
        qint64 total = -1;  // -1 when the total is "*"
    };
    std::optional<ContentRange> contentRange() const;

    bool isChunked() const;

private:
    QByteArray text_;
    QList<std::pair<QByteArray, QByteArray>> fields_;  // name, value
};

// "OK", "Partial Content", "Object Moved", ... for the status lines of the log.
QString HttpStatusText(int code);

}  // namespace vantrel
