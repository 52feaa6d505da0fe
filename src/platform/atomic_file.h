#pragma once

#include <QByteArray>
#include <QString>

namespace vantrel {

// Replaces a file so that a crash or power cut at any moment leaves either the old or the new
// contents under `path`, never a mixture or nothing: the bytes go to a temporary file in the
// same folder, are flushed to disk, and the temporary file is renamed over the old one.
// `permissions` are the Unix mode bits of a newly created file (e.g. 0600).
// On failure returns false and, when `error` is given, the system's error text.
bool writeFileAtomically(const QString& path, const QByteArray& contents, int permissions,
                         QString* error = nullptr);

// The same through a temporary file of a fixed name beside it (`tempPath`, replaced when it
// exists), for files whose temporary name is known to other programs or to a later start.
bool replaceFileThrough(const QString& path, const QString& tempPath, const QByteArray& contents,
                        int permissions, QString* error = nullptr);

// Creates `path` (and missing parents) as a folder that only this user can enter: an existing
// folder must belong to this user and is narrowed to mode 0700. Returns false with the reason
// when the folder cannot be made private (for instance, it belongs to someone else).
bool ensurePrivateFolder(const QString& path, QString* error = nullptr);

}  // namespace vantrel
