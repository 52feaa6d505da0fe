#pragma once

#include <QList>
#include <QString>

#include "archive/archive_listing.h"
#include "archive/selection_plan.h"

namespace vantrel {

class TDClass;

// Turns a job into the download of a selection of an archive's files: its work file gets the
// bytes the program already has (a stub before the archive, the rebuilt directory) and a
// fresh index whose sections fetch the picked ranges into their places, so that the job's
// next start fetches only those.
class SelectionDownload {
public:
    // The connections the index was given, after merging; `merged` when merging made fewer.
    QList<PlannedConnection> connections;
    bool merged = false;

    // False with `error` when the work file cannot be written.
    bool prepare(TDClass& job, const ArchiveListing& listing, const ArchiveSelection& selection,
                 QString* error);
};

}  // namespace vantrel
