#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <optional>
#include <utility>

namespace vantrel::test {

// Builds the bytes of a canned HTTP reply for a FaultScript, readably:
//
//   HttpReply(206).header("Content-Range", "bytes 0-4/10").body("hello").bytes()
//
// Content-Length is added last and matches the body unless the reply says otherwise:
// contentLength(n) declares n whatever the body holds (a lying server), withoutLength()
// sends none (the body ends when the connection does), chunked() encodes the body in chunks.
// Header values are sent as given, so a test can put any byte, a zero included, in them.
class HttpReply {
public:
    // The reason phrase defaults to the usual one for the status.
    explicit HttpReply(int status, QByteArray reason = {});

    HttpReply& version(const QByteArray& version);  // "HTTP/1.1" unless set
    HttpReply& header(const QByteArray& name, const QByteArray& value);
    HttpReply& body(const QByteArray& body);
    HttpReply& contentLength(qint64 declared);
    HttpReply& withoutLength();
    // Transfer-Encoding: chunked; the body becomes these chunks, then the last chunk.
    HttpReply& chunked(const QByteArrayList& chunks);

    // The status line and headers through the blank line.
    QByteArray head() const;
    // head() followed by the body as it goes on the wire.
    QByteArray bytes() const;

private:
    enum class Length { Body, Declared, None };

    int status_;
    QByteArray reason_;
    QByteArray version_ = "HTTP/1.1";
    QList<std::pair<QByteArray, QByteArray>> headers_;
    QByteArray body_;
    Length length_ = Length::Body;
    qint64 declared_ = 0;
};

// The value of the first header called `name` (any case) in a request or reply head, trimmed;
// a null QByteArray when there is none.
QByteArray headerValue(const QByteArray& head, const QByteArray& name);

}  // namespace vantrel::test
