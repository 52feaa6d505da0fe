#pragma once

#include <QString>

namespace vantrel {

// Unpacks the gzip file `source` (one or more members, as gzip(1) accepts) into `target`,
// which may be `source` itself. The data goes to a temporary file beside `target` that
// replaces it only once the whole stream has proved valid and has reached the disk; on any
// failure `target` and `source` are left as they were and the temporary file is removed.
// The unpacked file keeps the source's permission bits.
// `maxOutputBytes` bounds the unpacked size (negative: no bound), so that a small archive
// that expands without end cannot fill the disk.
// On failure returns false with a plain reason in `error`.
bool gunzipFile(const QString& source, const QString& target, qint64 maxOutputBytes,
                QString* error = nullptr);

}  // namespace vantrel
