#pragma once

#include <QString>

namespace vantrel {

// The first free name for `wanted` in `folder` (which ends with "/"): the name itself, else
// base(1).ext, base(2).ext, ... A name counts as taken when a file of that name, or of that
// name plus `workExtension`, exists. A counter already at the end of the base ("a(3).zip")
// is replaced rather than extended.
QString UniqueFreeName(const QString& folder, const QString& wanted, const QString& workExtension);

// The same, with the work file of the name created (empty, exclusively) in the same step: a
// name that another process takes between the choice and the creation is passed over. An
// error other than a taken name ends the search at that candidate; opening its work file
// then reports it.
QString ClaimUniqueFreeName(const QString& folder, const QString& wanted,
                            const QString& workExtension);

// A file `name`, or `name` + `workExtension` (a download on its way), exists in `folder`. A
// symbolic link counts as a file, wherever it points (or when it points nowhere).
bool NameTaken(const QString& folder, const QString& name, const QString& workExtension);

}  // namespace vantrel
