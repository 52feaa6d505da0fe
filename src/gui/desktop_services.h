#pragma once

#include <QString>

namespace vantrel {

// What the desktop does for the program: open a file with its application, show a file in
// the file manager, start the mail program.
namespace DesktopServices {

bool openFile(const QString& path);
// The file manager's ShowItems over D-Bus with the file selected; without a file manager
// service, the folder opened. A file that is not there falls back to `fallback` (the work
// file), and then to the folder.
bool showInFolder(const QString& path, const QString& fallback = {});

}  // namespace DesktopServices

}  // namespace vantrel
