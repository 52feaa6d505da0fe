#pragma once

#include <QString>

class QLineEdit;

namespace vantrel {

// Opens the desktop's folder chooser over the window of `field`, starting at `start`, and
// writes the chosen folder, ending in "/", into the field. The chooser is window-modal and
// returns at once; it goes when it closes.
void BrowseForFolder(QLineEdit* field, const QString& title, const QString& start);

}  // namespace vantrel
