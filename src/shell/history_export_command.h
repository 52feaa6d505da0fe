#pragma once

#include <QString>

namespace vantrel {

// "vantrel --export-history FILE": writes the user's history to FILE with the choices stored
// by the export window (a name ending in ".csv" writes semicolon-separated text, ".htm" or
// ".html" a table; any other name the stored format). Needs no window and no running
// instance. False (with the reason) when the settings or the history cannot be read or the
// file cannot be written.
bool ExportHistoryCommand(const QString& path, QString* error);

}  // namespace vantrel
