#pragma once

#include <QString>

namespace vantrel {

// Shows a file in the desktop's file manager, selected (org.freedesktop.FileManager1 over the
// session bus); where no file manager answers, opens the folder that holds it. False when
// neither worked.
bool ShowInFileManager(const QString& path);

}  // namespace vantrel
