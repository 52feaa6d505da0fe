/*
 * Turns one extension request into a Decision, and frames the host's JSON exchange with the
 * browser. decide parses the frame's text and dispatches on its "type": a settings query is
 * answered from CatchSettings, and a link, click or list of links becomes a hand-off payload of
 * "Name=value" lines joined by CRLF. A download must pass a chain of checks before it is handed
 * off, and any failed check keeps it with the browser. Every value taken from a message goes
 * through field, so payloadValue strips CR, LF and NUL before anything reaches a payload line.
 */
#include "capture/browser_request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QtEndian>
#include <cstring>

#include "common/message_table.h"
#include "common/safe_file_name.h"
#include "protocols/percent_coding.h"

namespace vantrel::BrowserRequest {

namespace {

const QString kMultiLinkAddress =
    QStringLiteral("vantrel://{7D7F50E2-69AE-49EF-91FE-164734FA26A8}/");

QJsonObject refusal(const QString& reason) {
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), reason}};
}

QJsonObject kept(const QString& reason) {
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("caught"), false},
            {QStringLiteral("reason"), reason}};
}

Decision refuse(const QString& reason) {
    Decision decision;
    decision.reply = refusal(reason);
    return decision;
}

// The default reply is a bare success; download passes one with "caught" set instead.
Decision handOff(const QString& payload, QJsonObject reply = {{QStringLiteral("ok"), true}}) {
    Decision decision;
    decision.kind = Decision::Kind::kHandOff;
    decision.payload = payload;
    decision.reply = std::move(reply);
    return decision;
}

Decision answer(QJsonObject reply) {
    Decision decision;
    decision.kind = Decision::Kind::kReply;
    decision.reply = std::move(reply);
    return decision;
}

// The characters a value of the multi-link address must not carry as they are: its field
// separator, the escape character, and anything that is not plain printable ASCII.
bool mustEscapeInLinkList(uchar byte) {
    return byte == ';' || byte == '%' || byte == '=' || byte < 0x21 || byte == 0x7F;
}

// A comment stands alone on its payload line, so only the escape character itself is encoded.
bool mustEscapeInComment(uchar byte) {
    return byte == '%';
}

QString field(const QJsonObject& message, const char* name) {
    return payloadValue(message.value(QLatin1StringView(name)).toString());
}

QString lines(const QStringList& parts) {
    return parts.join(QStringLiteral("\r\n"));
}

// Matches a host exactly or as a subdomain: with "example.com" listed, "dl.example.com" is
// excluded but "badexample.com" is not, because the suffix must follow a dot. Both sides are
// lower-cased.
bool siteIsExcluded(const QString& address, const QStringList& sites) {
    const QString host = QUrl(address).host().toLower();
    for (const QString& site : sites) {
        const QString s = site.toLower();
        if (host == s || host.endsWith(u'.' + s)) return true;
    }
    return false;
}

Decision link(const QJsonObject& message, const CatchSettings& settings) {
    const QString address = field(message, "url");
    if (!isHandOverAddress(address))
        return refuse(QStringLiteral("not an http, https or ftp link"));
    // A plain click stays with the browser when download catching is off; a "link" request is
    // handed off regardless of that setting.
    if (message.value(QLatin1StringView("type")).toString() == QLatin1StringView("click") &&
        !settings.catchDownloads)
        return answer(kept(QStringLiteral("clicks are not monitored")));
    return handOff(lines({QStringLiteral("URL=") + address,
                          QStringLiteral("Comment=") +
                              percentEncode(field(message, "text").toUtf8(), mustEscapeInComment),
                          QStringLiteral("Referer=") + field(message, "referer")}));
}

Decision allLinks(const QJsonObject& message) {
    const QString referer = field(message, "referer");
    QString address = kMultiLinkAddress + QStringLiteral(";r=") +
                      percentEncode(referer.toUtf8(), mustEscapeInLinkList);
    // count numbers only the links that pass, so the u and c indices stay consecutive: for a
    // mailto link followed by an http one, the http link becomes u0 and c0.
    int count = 0;
    for (const QJsonValue& value : message.value(QLatin1StringView("links")).toArray()) {
        const QJsonObject entry = value.toObject();
        const QString url = field(entry, "url");
        if (!isHandOverAddress(url)) continue;
        address += QStringLiteral(";u%1=").arg(count) +
                   percentEncode(url.toUtf8(), mustEscapeInLinkList) +
                   QStringLiteral(";c%1=").arg(count) +
                   percentEncode(field(entry, "text").toUtf8(), mustEscapeInLinkList);
        ++count;
    }
    if (count == 0) return refuse(QStringLiteral("no http, https or ftp links"));
    return handOff(lines({QStringLiteral("URL=") + address, QStringLiteral("Comment="),
                          QStringLiteral("Referer=") + referer, QStringLiteral("Opera=true")}));
}

Decision download(const QJsonObject& message, const CatchSettings& settings) {
    const QString address = field(message, "url");
    // The checks run in this order, and the first one that fails keeps the download with the
    // browser, answering ok with "caught" false and the reason.
    if (!settings.catchDownloads || !settings.monitorClicks)
        return answer(kept(QStringLiteral("browser downloads are not monitored")));
    if (!isHandOverAddress(address))
        return answer(kept(QStringLiteral("not an http, https or ftp download")));
    if (message.value(QLatin1StringView("incognito")).toBool())
        return answer(kept(QStringLiteral("a private window")));
    const QString method = message.value(QLatin1StringView("method")).toString();
    // A missing method counts as GET; any other method, such as POST, stays with the browser.
    if (!method.isEmpty() && method.compare(QLatin1StringView("GET"), Qt::CaseInsensitive) != 0)
        return answer(kept(QStringLiteral("a form's download")));
    // The name comes from the page's server: one name of its own, never a path.
    const QString fileName = safeFileName(field(message, "fileName"));
    // Filtering a made-up address that ends in the server's name makes the filter read that name:
    // "report.pdf" gives PDF even when the address ends in "/get?id=3".
    const QString named = fileName.isEmpty() ? address : QStringLiteral("http://x/") + fileName;
    if (!settings.filter.passes(named))
        return answer(kept(QStringLiteral("its file type is not caught")));
    if (siteIsExcluded(address, settings.neverCatchSites))
        return answer(kept(QStringLiteral("the site is never caught")));
    // The value is -1 when fileSize is absent or not a number, so an unknown size never falls
    // under the minimum; a reported size of 0 does.
    const double size = message.value(QLatin1StringView("fileSize")).toDouble(-1);
    if (size >= 0 && size < double(settings.minimumSize))
        return answer(kept(QStringLiteral("smaller than the minimum size")));

    QStringList payload{QStringLiteral("Mode=DEFAULT"), QStringLiteral("URL=") + address,
                        QStringLiteral("Referer=") + field(message, "referer")};
    // The cookie and the User-Agent header are sent as base64 of their UTF-8, so these lines hold
    // only base64 characters.
    if (const QString cookie = field(message, "cookie"); !cookie.isEmpty())
        payload << QStringLiteral("Cookie=") + QString::fromLatin1(cookie.toUtf8().toBase64());
    if (const QString agent = field(message, "userAgent"); !agent.isEmpty())
        payload << QStringLiteral("CustomHeaders=") +
                       QString::fromLatin1(
                           (QStringLiteral("User-Agent: ") + agent).toUtf8().toBase64());
    if (!fileName.isEmpty()) payload << QStringLiteral("FileName=") + fileName;
    // Size is written only when positive, truncated to whole bytes.
    if (size > 0) payload << QStringLiteral("Size=") + QString::number(qint64(size));
    Decision decision =
        handOff(lines(payload), {{QStringLiteral("ok"), true}, {QStringLiteral("caught"), true}});
    // The caller checks the clipboard monitor for this address before it hands the download off.
    decision.checkClipboardFirst = address;
    return decision;
}

}  // namespace

bool isOurCaller(const QStringList& arguments) {
    const QString chromium =
        QStringLiteral("chrome-extension://") + QLatin1StringView(kChromiumId) + u'/';
    // Chromium passes its origin as the first argument; Firefox's id is expected as the second,
    // after the manifest path.
    if (!arguments.isEmpty() && arguments.first() == chromium) return true;
    return arguments.size() >= 2 && arguments.at(1) == QLatin1StringView(kFirefoxId);
}

quint32 frameLength(QByteArrayView header) {
    if (header.size() < kHeaderBytes) return 0;
    quint32 length;
    // memcpy reads the length in the machine's byte order, as native messaging sends it, and
    // avoids an unaligned read.
    std::memcpy(&length, header.data(), sizeof length);
    // The limit is 16777216 bytes: a header saying 16777217 gives 0, while 16777216 passes.
    return length == 0 || length > kMaxFrameBytes ? 0 : length;
}

QByteArray encodeFrame(const QJsonObject& message) {
    const QByteArray json = QJsonDocument(message).toJson(QJsonDocument::Compact);
    // The prefix is written in the machine's byte order, the same form frameLength reads.
    const quint32 length = quint32(json.size());
    QByteArray frame(reinterpret_cast<const char*>(&length), sizeof length);
    return frame + json;
}

QString payloadValue(const QString& value) {
    QString clean = value;
    clean.removeIf([](QChar c) { return c == u'\r' || c == u'\n' || c == QChar(0); });
    return clean;
}

bool isHandOverAddress(const QString& address) {
    for (const char* scheme : {"http://", "https://", "ftp://"})
        if (address.startsWith(QLatin1StringView(scheme), Qt::CaseInsensitive) &&
            address.size() > qsizetype(std::strlen(scheme)))
            return true;
    return false;
}

Decision decide(QByteArrayView json, const CatchSettings& settings) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    // Invalid JSON and valid JSON that is not an object, such as an array, are refused alike.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return refuse(QStringLiteral("not a JSON object"));
    const QJsonObject message = document.object();
    const QString type = message.value(QLatin1StringView("type")).toString();
    // A settings query is answered at once from CatchSettings, with every '&' taken out of the two
    // menu labels.
    if (type == QLatin1StringView("settings")) {
        return answer({{QStringLiteral("ok"), true},
                       {QStringLiteral("showMenu"), settings.showMenu},
                       {QStringLiteral("catchDownloads"), settings.catchDownloads},
                       {QStringLiteral("monitorClicks"), settings.monitorClicks},
                       {QStringLiteral("openCancelled"), settings.openCancelled},
                       {QStringLiteral("linkMenu"), Msg(219).remove(u'&')},
                       {QStringLiteral("allMenu"), Msg(220).remove(u'&')}});
    }
    if (type == QLatin1StringView("link") || type == QLatin1StringView("click"))
        return link(message, settings);
    if (type == QLatin1StringView("links")) return allLinks(message);
    if (type == QLatin1StringView("download")) return download(message, settings);
    return refuse(QStringLiteral("unknown request"));
}

}  // namespace vantrel::BrowserRequest
