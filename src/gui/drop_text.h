#pragma once

#include <QString>
#include <Qt>
#include <optional>

class QMimeData;

namespace vantrel {

// What a drag onto the window offers and what a drop gives: links and text (kind bit 0) or
// HTML (bit 1), read in that order of preference as the add path wants them.
namespace DropText {

enum Kind : int { kLinkOrText = 1, kHtml = 2 };

// The kinds `data` offers; none while drops are not accepted (AcceptDroppedURLs off).
int kindsOf(const QMimeData& data, bool accepted);
// The drop's effect: copy for HTML, link for links and text alone, nothing otherwise.
Qt::DropAction effectOf(int kinds);
// The dropped text: the HTML when there is HTML, else the addresses of a link list (one a
// line), the address of a browser's link, or the plain text. None when nothing is readable.
std::optional<QString> read(const QMimeData& data, int kinds);
// A "mailto:" text goes to the desktop's mail program rather than to the add path.
bool isMailAddress(const QString& text);

}  // namespace DropText

}  // namespace vantrel
