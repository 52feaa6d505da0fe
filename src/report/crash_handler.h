#pragma once

// The last word of a process that crashed: on SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT and
// std::terminate, a handler writes a plain-text report into the crash folder and lets the
// signal end the process as it would have, so the exit status and a core dump still show it.
//
// The handler runs where the crash happened, which may be inside malloc, inside a lock or at
// the end of an overflowed stack. It therefore uses async-signal-safe calls only, on an
// alternate stack, and nothing that allocates: every text it writes was formatted at
// start-up, and the rest (signal, address, registers, frames, the module map, a bounded raw
// stack) is formatted by hand into a buffer on its own stack.
//
// This file uses the C library alone, so that any program can carry it.

#include <cstddef>

namespace vantrel::CrashHandler {

struct Setup {
    const char* folder = "";      // where reports go, ending in "/"; it must exist
    const char* header = "";      // the program, system and processor lines
    const char* programLog = "";  // its last part is kept beside the report; may be empty
};

// Copies what it needs from `setup`, prepares the unwinder and the calling thread's
// alternate stack, and installs the handlers. Called at start-up, before other threads run;
// may be called again later to change the folder or the log.
bool install(const Setup& setup);

// An alternate signal stack for the calling thread, so that a stack overflow in it can be
// reported too. install() gives one to the thread that calls it.
void prepareThread();

// The report name the handler would use for process `pid` at `epochSeconds`, written into
// `out` (at least 64 bytes): "crash-YYYYMMDD-HHMMSS-PID.txt".
void reportName(char* out, long long epochSeconds, long pid);

// Parts of a report file, in order: everything before this line goes into a mail by default;
// the raw stack from here on only when the user asks for it.
inline constexpr const char* kRawStackHeading = "Raw stack ";

}  // namespace vantrel::CrashHandler
