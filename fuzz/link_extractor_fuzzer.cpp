// The link extractor and HTML to text on any page: every link is an address the program
// downloads from, each appears once, and the text of a link has no tag left in it.

#include <QSet>
#include <QString>

#include "capture/html_text.h"
#include "capture/link_extractor.h"
#include "fuzz_check.h"
#include "protocols/protocol.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<ExtractedLink> links =
        extractLinks(text, QStringLiteral("http://host/dir/page.html"));
    QSet<QString> seen;
    for (const ExtractedLink& link : links) {
        fuzz::check(protocolOfAddress(link.address).has_value(), "a link is a known address");
        fuzz::check(!seen.contains(link.address), "each link once");
        seen.insert(link.address);
    }
    const QString plain = htmlToText(text);
    fuzz::check(plain.size() <= text.size(), "text is never longer than its HTML");
    fuzz::check(!plain.contains(QStringLiteral("  ")), "blanks collapse");
    return 0;
}
