#pragma once

#include <QString>

namespace vantrel {

// The program's diagnostic trace: one line per call, "time: text", appended to vt.log in the
// user's private runtime folder. It is written only when the setting WriteLogToDisk is on or
// the program was started with "/L"; with "/DBG" the lines go to standard error instead.
// Safe to call from any thread. Never pass a secret.
void WriteProgramLog(const QString& text);

namespace ProgramLog {

struct Options {
    bool forced = false;           // "/L": write even when WriteLogToDisk is off, keep the old log
    bool toStandardError = false;  // "/DBG"
    QString folder;                // where vt.log goes; empty: the private runtime folder
};

// Set once at start-up, before the first line; later calls also reset the log path.
void configure(const Options& options);

// The path the next line goes to (empty when no private folder could be made).
QString path();

}  // namespace ProgramLog

}  // namespace vantrel
