#pragma once

#include <QString>

namespace vantrel {

// The desktop's autostart entry that starts the program when the user logs in
// ($XDG_CONFIG_HOME/autostart/vantrel.desktop).
namespace AutostartEntry {

// Where the entry lives for this user.
QString defaultPath();

// True while the entry exists and the desktop is not told to hide it.
bool isEnabled(const QString& path);

// Writes the entry starting `program` (quoted as the desktop entry format asks), or removes
// it. False (with the reason) when the file cannot be written or removed.
bool setEnabled(const QString& path, bool on, const QString& program, QString* error);

// `program` as the Exec value of a desktop entry: one quoted argument, escaped for the file.
QString quotedExec(const QString& program);

}  // namespace AutostartEntry

}  // namespace vantrel
