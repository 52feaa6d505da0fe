#pragma once

#include <QList>
#include <QString>

#include "capture/link_extractor.h"

namespace vantrel {

class FileTypeFilter;

// What a taken text is, as its source says: the clipboard monitor and a drop of HTML give a
// text to scan for links, a dropped link or plain text a single address.
enum SourceKind : int {
    kSourceNothing = 0,
    kSourceSingleAddress = 1,  // bit 0
    kSourceTextToScan = 2,     // bit 1, which wins over bit 0
};

struct TextToTake {
    QString text;
    QString referer;
    int sourceKind = kSourceNothing;
    // Only links whose type passes are taken; null takes every link.
    const FileTypeFilter* filter = nullptr;
    // The clipboard's text: an apostrophe is part of an address written in it, not a quote.
    bool apostrophesInAddresses = false;
    // A text that came from a server (a page or playlist): local files are not taken.
    bool networkOnly = false;
};

// A link taken from a text, with the page it came from.
struct TakenLink {
    QString address;
    QString comment;
    QString referer;

    bool operator==(const TakenLink&) const = default;
};

// The links of a copied, pasted or dropped text. A text to scan gives every link in it: a
// "SourceURL:" line names the page (the base and referer of its links) unless a referer is
// given; between "<!--StartFragment-->" and "<!--EndFragment-->" only the marked part counts.
// A single address is the text's first line, with itself as its comment.
QList<TakenLink> linksOfText(const TextToTake& take);

// Whether `text` begins with an address the program downloads from ("http://", "ftp://", ...
// in any case).
bool beginsWithAddress(const QString& text);

}  // namespace vantrel
