#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace vantrel {

// A link found in a page or a text: its absolute address and the text it was shown with
// (empty when it had none).
struct ExtractedLink {
    QString address;
    QString text;

    bool operator==(const ExtractedLink&) const = default;
};

// The links of an HTML page or of plain text, in the order they first appear, each address
// once (exact comparison).
//
// Every "href=" and "src=" attribute is read (quoted either way or bare, character references
// decoded). A value with a scheme the program downloads from is kept as written; one with any
// other "scheme://" is dropped; anything else is a reference resolved against `base` as
// RFC 3986 does (no base: dropped), so "javascript:..." and "mailto:..." become harmless
// relative addresses. A link's text is the readable text after its tag, up to "</a>" or the
// next link or image; an image's is its "alt". Addresses written out in the text ("see
// http://host/file.zip") follow the attributes, each with itself as its text.
//
// One forward pass: every search stops at the next tag or link, so the work grows with the
// size of the text, whatever it holds.
QList<ExtractedLink> extractLinks(QStringView text, const QString& base);

}  // namespace vantrel
