#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

#include "archive/archive_entry.h"
#include "archive/zip_end_record.h"

namespace vantrel {

// One central directory record: the entry as listed, and the record's own bytes, which a
// rebuilt directory copies with only the local header's offset changed.
struct ZipCentralEntry {
    ArchiveEntry entry;  // position: the local header's file position (shift included)
    quint16 flags = 0;
    quint32 crc = 0;
    QByteArray record;
};

// The central directory of a ZIP archive, read from its bytes. Every field is checked against
// the record, the directory and the file before it is used.
struct ZipDirectory {
    // In directory order.
    QList<ZipCentralEntry> entries;

    // Fails with `error` on a record without its signature or reaching past the directory, a
    // count that does not match the records, a ZIP64 value missing from its extra field, an
    // entry of another disk, a local header at or past the directory, or two entries whose
    // bytes overlap. Each entry's length runs from its local header to the next local header
    // in file order (or to the directory), whatever order the directory lists them in.
    static std::optional<ZipDirectory> parse(QByteArrayView bytes, const ZipDirectoryPlace& place,
                                             QString* error);
};

}  // namespace vantrel
