#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

#include "archive/zip_directory.h"

namespace vantrel {

// The directory of a ZIP made of some entries of another: each central record copied with its
// local header offset set to where the entry lands, then the end record (with ZIP64 end
// records when a count, size or offset needs them).
namespace ZipRebuild {

struct Placed {
    const ZipCentralEntry* entry = nullptr;
    qint64 position = 0;  // of its local header in the new file
};

// The records in the order given, written at `directoryPosition` of the new file, and the end
// records with `comment`. Fails when a record cannot take a ZIP64 field (its extra data would
// pass 65535 bytes).
std::optional<QByteArray> build(const QList<Placed>& entries, qint64 directoryPosition,
                                QByteArrayView comment, QString* error);

// One central record with its offset moved to `position`.
std::optional<QByteArray> movedRecord(const ZipCentralEntry& entry, qint64 position);

}  // namespace ZipRebuild

}  // namespace vantrel
