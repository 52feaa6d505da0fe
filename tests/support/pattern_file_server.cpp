/*
 * Serves pattern bytes through a FaultServer. The constructor installs one handler that numbers
 * each request and parses its path and Range header into a Request. It lets answer replace the
 * reply; otherwise it sends a 416, or the honest reply from reply(), and adds that reply's body
 * length to servedBytes.
 */
#include "support/pattern_file_server.h"

#include <QRegularExpression>
#include <algorithm>

#include "support/pattern_bytes.h"

namespace vantrel::test {

PatternFileServer::PatternFileServer(qint64 fileSize, quint32 patternSeed)
    : size(fileSize), seed(patternSeed) {
    server_.onRequest([this](const QByteArray& text) {
        Request request;
        request.number = ++count_;
        request.text = text;
        // The path is the text between the first and second spaces of the request line.
        request.path = text.mid(text.indexOf(' ') + 1);
        request.path.truncate(request.path.indexOf(' '));
        static const QRegularExpression rangeField(QStringLiteral("bytes=(\\d+)-(\\d*)"));
        const QRegularExpressionMatch match =
            rangeField.match(QString::fromLatin1(headerValue(text, "Range")));
        // The default is the whole file. On a 100-byte file, "bytes=90-200" is clamped to 90–99,
        // and "bytes=90-" is also 90–99.
        request.last = size - 1;
        if (match.hasMatch() && match.captured(1).toLongLong() < size) {
            request.ranged = true;
            request.first = match.captured(1).toLongLong();
            if (!match.captured(2).isEmpty())
                request.last = std::min(size - 1, match.captured(2).toLongLong());
        }
        if (answer) {
            if (auto steps = answer(request)) return *steps;
        }
        // A range that starts at or past the end: nothing to send.
        if (!request.ranged && match.hasMatch())
            return FaultScript().send(
                HttpReply(416)
                    .header("Content-Range", QStringLiteral("bytes */%1").arg(size).toLatin1())
                    .bytes());
        // Only honest replies count; replies from answer and 416 replies do not.
        servedBytes += request.last - request.first + 1;
        return FaultScript().send(reply(request).bytes());
    });
}

QByteArray PatternFileServer::bytes(qint64 first, qint64 last) const {
    return patternBytes(first, last - first + 1, seed);
}

HttpReply PatternFileServer::reply(const Request& request) const {
    HttpReply reply(request.ranged ? 206 : 200);
    if (request.ranged)
        reply.header("Content-Range", QStringLiteral("bytes %1-%2/%3")
                                          .arg(request.first)
                                          .arg(request.last)
                                          .arg(size)
                                          .toLatin1());
    return reply.body(bytes(request.first, request.last));
}

}  // namespace vantrel::test
