#pragma once

#include <QString>

namespace vantrel {

class TDClass;

// "Preview": a copy of what a download has received so far, from its first byte as far as
// the received part is unbroken, in a folder of the program's own, for the desktop to open.
namespace PreviewCopy {

// Whether the file's type may be previewed: its extension is among `allowedTypes`
// (PreviewAllowedFor, "AVI, MP3, ...").
bool allowed(const QString& fileName, const QString& allowedTypes);

// The folder the copies go to: $XDG_CACHE_HOME/vantrel/preview (made private to the user).
QString folder();

// Copies the received part of `job` into `folder`; the copy's path, or empty with the
// reason ("Error writing file: <path>" and the system's text).
QString make(const TDClass& job, const QString& folder, QString* error);

// Removes every copy (at the end of the program).
void removeAll(const QString& folder);

}  // namespace PreviewCopy

}  // namespace vantrel
