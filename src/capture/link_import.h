#pragma once

#include <QList>
#include <QString>

#include "capture/text_links.h"

namespace vantrel {

// "Import URLs from file": the links of a saved page or list, with the address the user
// gives for it as base and referer.
struct LinkImport {
    // A file of links is read whole; anything bigger is not one (message 100).
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    QList<TakenLink> links;
    // The message number to show instead (100 unreadable or too big, 101 no links); 0 none.
    int message = 0;

    static LinkImport fromFile(const QString& path, const QString& pageAddress);
};

}  // namespace vantrel
