#pragma once

#include <QDateTime>
#include <QString>

namespace vantrel {

// Moves `from` to `to` inside one file system. With `replace` an existing file at `to` is
// replaced in one step, so no moment passes without either file; without it an existing `to`
// makes the move fail, as a plain rename(2) would overwrite it silently. A folder at `to` is
// never replaced. On failure returns false with the system's reason in `error`.
bool moveFile(const QString& from, const QString& to, bool replace, QString* error = nullptr);

// Sets the file's last-write time (not following a symbolic link).
bool setFileModificationTime(const QString& path, const QDateTime& time, QString* error = nullptr);

}  // namespace vantrel
