#pragma once

#include <QString>
#include <QStringView>

namespace vantrel {

// The readable text of a piece of HTML, as a link's description shows it: tags are taken
// out (nested "<" counted, so only the outermost ">" ends one), the contents of a script
// element vanish, an inline tag ("<b>", "<img ...>", "</em>") joins the text around it and
// any other tag reads as a blank; tabs and line breaks become a blank (none after a blank or
// "-"), runs of blanks one blank. "&#65;" and "&#x41;" (two hexadecimal digits) give their
// character from 1 to 255; any other reference, "&amp;" included, reads as a blank.
QString htmlToText(QStringView html);

// An attribute value with its character references decoded as a browser decodes them:
// named ("&amp;", "&quot;", ...), decimal ("&#38;") and hexadecimal ("&#x26;"). A reference
// the program does not know stays as it is written.
QString decodeAttributeReferences(QStringView value);

}  // namespace vantrel
