/*
 * Reads a saved page or link list from disk, decodes it and extracts its links against the address
 * the user gives. Each link's comment is its text, or its own address when the text is empty. A
 * failed or oversized read sets message 100, and a file with no links sets 101.
 */
#include "capture/link_import.h"

#include <QFile>

#include "capture/link_extractor.h"
#include "common/text_decoding.h"

namespace vantrel {

LinkImport LinkImport::fromFile(const QString& path, const QString& pageAddress) {
    LinkImport result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes) {
        result.message = 100;
        return result;
    }
    // The size is checked again as the file is read: it may grow meanwhile, or be a device.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes || file.error() != QFileDevice::NoError) {
        result.message = 100;
        return result;
    }
    QString base = pageAddress.trimmed();
    if (const qsizetype scheme = base.indexOf(QLatin1StringView("://"));
        scheme >= 0 && base.indexOf(u'/', scheme + 3) < 0)
        base += u'/';
    for (const ExtractedLink& link : extractLinks(decodeUtf8OrLatin1(bytes), base))
        result.links.append(
            {link.address, link.text.isEmpty() ? link.address : link.text, pageAddress});
    if (result.links.isEmpty()) result.message = 101;
    return result;
}

}  // namespace vantrel
