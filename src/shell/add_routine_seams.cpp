/*
 * Default seams that hand off to the capture subsystem: a file-type filter built from the current
 * settings, and extracted links turned into pending links.
 */
#include "shell/add_routine_seams.h"

#include "capture/file_type_filter.h"
#include "capture/link_extractor.h"
#include "common/settings_record.h"

namespace vantrel {

bool AddRoutineSeams::passesFileTypeFilter(const QString& address) {
    return FileTypeFilter::fromSettings(*CurrentSettings()).passes(address);
}

QList<PendingLink> AddRoutineSeams::extractLinks(const QString& text, const QString& base) {
    QList<PendingLink> links;
    for (const ExtractedLink& link : vantrel::extractLinks(text, base))
        links.append({link.address, link.text.isEmpty() ? link.address : link.text, base});
    return links;
}

}  // namespace vantrel
