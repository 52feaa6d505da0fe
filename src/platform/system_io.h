#pragma once

#include <QString>
#include <QtGlobal>

namespace vantrel {

// The system's text for an errno value.
QString systemErrorText(int error);

// Writes all `length` bytes, going on after a partial write or an interruption. On failure
// returns false with errno set.
bool writeAll(int fd, const char* data, qint64 length);
// The same at `position` of the file (pwrite): the descriptor's own position stays.
bool writeAllAt(int fd, const char* data, qint64 length, qint64 position);

}  // namespace vantrel
