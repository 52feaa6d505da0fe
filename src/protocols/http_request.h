#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "protocols/url_rec.h"

namespace vantrel {

// Everything a request depends on, gathered by the connection worker.
struct HttpRequestFields {
    TURLRec url;
    QString postData;  // non-empty: a POST with this body
    QString ifModifiedSince;
    // The address's login goes only to the origin it was given for.
    bool sendCredentials = false;
    QString accept;
    QString referer;
    bool acceptGzip = false;
    bool resumed = false;  // the worker's own continuation of an interrupted transfer
    qint64 regetPos = 0;
    qint64 regetTo = 0;  // inclusive; 0 to the end; negative: that many bytes before it
    qint64 curPos = 0;
    bool openEndedRange = false;
    bool rangeFromZero = false;
    QString ifRange;           // sent with a range: "If-Range: " + validator
    QString userAgent;         // the worker's own agent text
    QString defaultUserAgent;  // the program's (setting UserAgent)
    QString cookie;            // empty: no Cookie line
    int proxyType = 0;         // 1 (and 3, 5 where they apply): the proxy form
    QString proxyUser;
    QString proxyPassword;
    QString rawRequest;  // replaces the generated header lines
    // Lines ("Name: value") added to the generated header lines; never control characters.
    QStringList extraHeaders;
};

// The request text: header lines, the blank line, then the body.
QByteArray BuildHttpRequest(const HttpRequestFields& fields);

// The header part of a request as it may be logged: secret values masked as by
// maskSecretFields; the body is left out.
QString LoggableRequestHeader(const QByteArray& request);

// Header text for the log: the values of its Authorization, Proxy-Authorization, Cookie and
// Set-Cookie lines become "***".
QString maskSecretFields(QString text);

}  // namespace vantrel
