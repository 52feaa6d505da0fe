#pragma once

#include <QString>

namespace vantrel::ReportLines {

// The lines every report starts with, each ending in a line break:
//   "Vantrel: 0.1.0 /usr/bin/vantrel"
//   "System : Linux Debian GNU/Linux 12 (bookworm), Version: 6.1.0-18-amd64, "#1 SMP ...""
//   "Processor= 2 Architecture= x86_64"
QString programLine();
QString systemLine();
QString processorLine();

// The title of report boxes and mails: "Vantrel: 0.1.0".
QString title();

// Every module of the process: its load address and its path, one per line.
QString moduleList();
// The calling thread's stack, one frame per line: address, module and offset, and the
// function where the module names it.
QString backtraceText();

}  // namespace vantrel::ReportLines
