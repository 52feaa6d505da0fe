/*
 * Builds the bytes of a canned HTTP reply and reads headers back out of a head. The setters fill
 * status, reason, version, headers, body and a length mode, and head() joins them, adding
 * Content-Length according to that mode. headerValue() finds one header in any request or reply
 * head; FaultServer's request reader uses it for Content-Length.
 */
#include "support/http_reply.h"

namespace vantrel::test {

namespace {

// Any status not listed here gets the phrase "Status".
QByteArray usualReason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 307:
            return "Temporary Redirect";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 407:
            return "Proxy Authentication Required";
        case 416:
            return "Range Not Satisfiable";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

}  // namespace

HttpReply::HttpReply(int status, QByteArray reason)
    : status_(status), reason_(reason.isNull() ? usualReason(status) : std::move(reason)) {}

HttpReply& HttpReply::version(const QByteArray& version) {
    version_ = version;
    return *this;
}

HttpReply& HttpReply::header(const QByteArray& name, const QByteArray& value) {
    headers_.append({name, value});
    return *this;
}

HttpReply& HttpReply::body(const QByteArray& body) {
    body_ = body;
    return *this;
}

HttpReply& HttpReply::contentLength(qint64 declared) {
    // The declared number and the body are independent: contentLength(20) with a five-byte body
    // writes "Content-Length: 20" and still sends only five bytes.
    length_ = Length::Declared;
    declared_ = declared;
    return *this;
}

HttpReply& HttpReply::withoutLength() {
    length_ = Length::None;
    return *this;
}

HttpReply& HttpReply::chunked(const QByteArrayList& chunks) {
    // A chunked reply carries no Content-Length. Chunks "abc" and "hello world!" become
    // "3\r\nabc\r\nc\r\nhello world!\r\n0\r\n\r\n", the size written in hex.
    length_ = Length::None;
    header("Transfer-Encoding", "chunked");
    // Any body set before chunked() is dropped, and a body() call after it replaces the encoded
    // chunks.
    body_.clear();
    for (const QByteArray& chunk : chunks) {
        if (chunk.isEmpty()) continue;  // an empty chunk would end the body early
        body_ += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    }
    body_ += "0\r\n\r\n";
    return *this;
}

QByteArray HttpReply::head() const {
    // Headers go out in the order they were added, duplicates included, and Content-Length, when
    // there is one, comes after all of them.
    QByteArray out = version_ + ' ' + QByteArray::number(status_) + ' ' + reason_ + "\r\n";
    for (const auto& [name, value] : headers_)
        out += name + ": " + value + "\r\n";
    if (length_ != Length::None) {
        const qint64 length = length_ == Length::Declared ? declared_ : body_.size();
        out += "Content-Length: " + QByteArray::number(length) + "\r\n";
    }
    return out + "\r\n";
}

QByteArray HttpReply::bytes() const {
    return head() + body_;
}

QByteArray headerValue(const QByteArray& head, const QByteArray& name) {
    const qsizetype end = head.indexOf("\r\n\r\n");
    // Lines are split on '\n' alone, so each keeps its '\r' until trimmed() removes it. When there
    // is no blank line, the whole input is searched.
    const QList<QByteArray> lines = head.left(end < 0 ? head.size() : end).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {  // line 0 is the request or status line
        const QByteArray& line = lines.at(i);
        // A line that starts with a colon has no name and never matches.
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            const QByteArray value = line.mid(colon + 1).trimmed();
            return value.isNull() ? QByteArray("") : value;  // present but empty is not absent
        }
    }
    // Null means absent, as opposed to "" for a header that is present but empty. takeRequest's
    // toLongLong() fails on it, so no body is counted.
    return {};
}

}  // namespace vantrel::test
