#pragma once

#include <QString>

namespace vantrel {

// The first free name for `wanted` in `folder` (which ends with "/"): the name itself, else
// base(1).ext, base(2).ext, ... A name counts as taken when a file of that name, or of that
// name plus `workExtension`, exists. A counter already at the end of the base ("a(3).zip")
// is replaced rather than extended.
QString UniqueFreeName(const QString& folder, const QString& wanted, const QString& workExtension);

// A file `name`, or `name` + `workExtension` (a download on its way), exists in `folder`.
bool NameTaken(const QString& folder, const QString& name, const QString& workExtension);

}  // namespace vantrel
