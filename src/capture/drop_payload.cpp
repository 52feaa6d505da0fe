/*
 * Reads a browser drag into a DropPayload. kindsOf reports bit flags for the formats a drag offers
 * while it moves, and read picks one format on drop, preferring HTML, then a URI list, then a
 * Mozilla link, then plain text. decodeDragText settles the text encoding, firstLine reduces a
 * link list to its first address, and withoutTrailingNul cuts text at the first NUL.
 */
#include "capture/drop_payload.h"

#include <QMimeData>
#include <QStringDecoder>
#include <QUrl>

#include "capture/text_links.h"

namespace vantrel {

namespace {

const QString kUriList = QStringLiteral("text/uri-list");
const QString kMozUrl = QStringLiteral("text/x-moz-url");
const QString kPlain = QStringLiteral("text/plain");
const QString kHtml = QStringLiteral("text/html");
// Where Firefox and Chromium name the page a dragged selection comes from.
const QString kMozSource = QStringLiteral("text/x-moz-url-priv");
const QString kChromiumSource = QStringLiteral("chromium/x-source-url");

// Text a browser put in a drag, its byte-order mark dropped: UTF-16 when it starts with one
// (Firefox's HTML and links), else UTF-8.
QString decodeDragText(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringDecoder::Utf16);
        return decoder.decode(bytes);
    }
    // Without a byte-order mark, an even length with a NUL second byte is taken as UTF-16LE:
    // "h\0t\0" reads as "ht".
    if (bytes.size() >= 2 && bytes.size() % 2 == 0 && bytes[1] == '\0') {
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        return decoder.decode(bytes);
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    return decoder.decode(bytes);
}

QString firstLine(const QString& text) {
    for (const QString& line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        // Blank lines and '#' comment lines, as a URI list may carry, are skipped; input made only
        // of these gives an empty string.
        if (!trimmed.isEmpty() && !trimmed.startsWith(u'#')) return trimmed;
    }
    return {};
}

QString withoutTrailingNul(QString text) {
    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0) text.truncate(nul);
    return text;
}

}  // namespace

bool DropPayload::isMailAddress() const {
    return text.trimmed().startsWith(QLatin1StringView("mailto:"), Qt::CaseInsensitive);
}

int DropPayload::kindsOf(const QMimeData& data) {
    int kinds = 0;
    // A drag may set both bits, for instance one that carries both plain text and HTML.
    if (data.hasFormat(kUriList) || data.hasFormat(kMozUrl) || data.hasFormat(kPlain))
        kinds |= kSourceSingleAddress;
    if (data.hasFormat(kHtml)) kinds |= kSourceTextToScan;
    return kinds;
}

DropPayload DropPayload::read(const QMimeData& data) {
    DropPayload payload;
    const int kinds = kindsOf(data);
    if (kinds & kSourceTextToScan) {
        payload.text = withoutTrailingNul(decodeDragText(data.data(kHtml)));
        for (const QString& source : {kMozSource, kChromiumSource})
            if (data.hasFormat(source)) {
                payload.referer = firstLine(decodeDragText(data.data(source)));
                break;
            }
    } else if (data.hasFormat(kUriList)) {
        payload.text = firstLine(decodeDragText(data.data(kUriList)));
    } else if (data.hasFormat(kMozUrl)) {
        // The address, then the link's text.
        payload.text = firstLine(decodeDragText(data.data(kMozUrl)));
    } else if (data.hasFormat(kPlain)) {
        payload.text = withoutTrailingNul(decodeDragText(data.data(kPlain)));
    }
    // Blank or whitespace-only text leaves sourceKind 0, so effect() gives kNone.
    if (!payload.text.trimmed().isEmpty()) payload.sourceKind = kinds;
    return payload;
}

}  // namespace vantrel
