/*
 * Turns a copied, pasted or dropped text into links. A text to scan is narrowed to its fragment,
 * flattened to one line and passed to extractLinks, with the given referer or its SourceURL as
 * base. The links are then filtered by type and, for texts from a server, file addresses are
 * dropped. A single address is just the text's first line.
 */
#include "capture/text_links.h"

#include "capture/file_type_filter.h"
#include "protocols/protocol.h"

namespace vantrel {

namespace {

// Stands in for apostrophes while links are extracted, so they are not read as quotes, and is
// turned back afterwards.
constexpr QChar kApostropheStandIn(1);

// The value of the "SourceURL:" line of a text (the HTML a browser put on the clipboard).
QString sourceUrlOf(const QString& text) {
    const qsizetype at = text.indexOf(QLatin1StringView("sourceurl:"), 0, Qt::CaseInsensitive);
    if (at < 0) return {};
    // 10 is the length of "sourceurl:", and the value runs to the end of its line.
    const qsizetype start = at + 10;
    qsizetype end = start;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
        ++end;
    return text.sliced(start, end - start).trimmed();
}

// The part of `text` between the fragment markers, or all of it.
QStringView fragmentOf(const QString& text) {
    qsizetype start = -1, startLength = 0;
    for (const QLatin1StringView marker :
         {QLatin1StringView("<!--startfragment-->"), QLatin1StringView("<!--startfragment -->")}) {
        start = text.indexOf(marker, 0, Qt::CaseInsensitive);
        if (start >= 0) {
            startLength = marker.size();
            break;
        }
    }
    if (start < 0) return text;
    start += startLength;
    qsizetype end =
        text.indexOf(QLatin1StringView("<!--endfragment-->"), start, Qt::CaseInsensitive);
    if (end < 0) end = text.size();
    return QStringView(text).sliced(start, end - start);
}

}  // namespace

bool beginsWithAddress(const QString& text) {
    return protocolOfAddress(text).has_value();
}

QList<TakenLink> linksOfText(const TextToTake& take) {
    QList<TakenLink> links;
    if (take.sourceKind & kSourceTextToScan) {
        const QString referer = take.referer.isEmpty() ? sourceUrlOf(take.text) : take.referer;
        QString text = fragmentOf(take.text).toString();
        for (QChar& c : text)
            if (c == QChar(0) || c == u'\r' || c == u'\n') c = u' ';
        text += u' ';
        if (take.apostrophesInAddresses) text.replace(u'\'', kApostropheStandIn);
        for (ExtractedLink& link : extractLinks(text, referer)) {
            if (take.apostrophesInAddresses) {
                link.address.replace(kApostropheStandIn, u'\'');
                link.text.replace(kApostropheStandIn, u'\'');
            }
            if (take.filter && !take.filter->passes(link.address)) continue;
            // An address with no recognised scheme passes this test, because only file addresses
            // are dropped.
            if (take.networkOnly && protocolOfAddress(link.address) == kFILE) continue;
            links.append({link.address, link.text, referer});
        }
    } else if (take.sourceKind & kSourceSingleAddress) {
        // Only the first line counts, trimmed, and an empty one gives no link.
        const QString address = take.text.section(u'\n', 0, 0).trimmed();
        if (!address.isEmpty()) links.append({address, address, take.referer});
    }
    return links;
}

}  // namespace vantrel
