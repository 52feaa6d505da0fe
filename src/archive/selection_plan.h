#pragma once

#include <QList>

#include "archive/archive_entry.h"

namespace vantrel {

// One connection of a selection's download: the remote bytes [regetPos, regetTo] (inclusive)
// land in the new file at regetPos - offset.
struct PlannedConnection {
    qint64 regetPos = 0;
    qint64 regetTo = 0;
    qint64 offset = 0;

    qint64 length() const { return regetTo - regetPos + 1; }
    friend bool operator==(const PlannedConnection&, const PlannedConnection&) = default;
};

// Turns the ranges a selection needs into the connections that fetch them.
namespace SelectionPlan {

// The share of one connection: the picked total over the connection count, to the nearest.
qint64 mean(qint64 pickedTotal, int threads);

// `otherItems` (bytes before the archive that the job still lacks) keep their place in the
// file; `picked` are laid one after another from `archiveStart`, in the order given. A range
// of at least `minHelpSize` bytes that is k >= 2 means long (k rounded to the nearest, ties
// to even) is cut into k connections of (length / k) + 1 bytes, the last ending with the
// range; any other range is one connection. Empty ranges are left out.
QList<PlannedConnection> plan(const QList<ByteRange>& otherItems, const QList<ByteRange>& picked,
                              qint64 archiveStart, qint64 mean, qint64 minHelpSize);

// Joins neighbours: a connection absorbs the ones that follow while each begins right after
// its end with the same offset and the two lengths (each end - start) add up to less than
// `minHelpSize` + `mean`.
QList<PlannedConnection> merge(const QList<PlannedConnection>& connections, qint64 mean,
                               qint64 minHelpSize);

}  // namespace SelectionPlan

}  // namespace vantrel
