#pragma once

#include <QString>

namespace vantrel {

// The texts of the status bar, the tray hint and the tool bar hints that the queue fills in,
// made from the figures alone so that every front end shows the same.
namespace StatusTexts {

// Bits of UpdateStatusPanel: each leaves one group of panels as it is.
enum PanelFlag : int {
    kKeepProjects = 2,     // the projects panel(s)
    kKeepTotal = 4,        // the total panel
    kKeepStarted = 8,      // "Started: %s"
    kKeepToBeStarted = 16  // "To be started: %s"
};

struct Panels {
    QString projects;     // "<category>: <rows>", or "Projects: <rows>" without a category
    QString total;        // "Total: <jobs not in the Trash Can>"; empty without a category
    QString started;      // "Started: <running>"
    QString toBeStarted;  // "To be started: <eligible>"
};

// `category` is the name of the category shown in the tree, empty when none is.
Panels panels(int shownRows, const QString& category, int notInTrash, int running, int eligible);

// The tray hint while downloads run: the speed label, a blank and the speed, then the
// started, to-be-started and downloaded counts and the product name, one per line, as many
// whole lines as fit in `maxLength` characters.
QString trayHint(const QString& speedLabel, qint64 bytesPerSecond, int running, int eligible,
                 int completed, int maxLength);

// The speed mode button's hint: "Speed limit: <KiB with one decimal> KByte(s) per second".
QString speedLimitHint(qint64 bytesPerSecond);

// The hints of the Increase and Decrease buttons, by mode.
QString increaseHint(bool queueMode);
QString decreaseHint(bool queueMode);

}  // namespace StatusTexts

}  // namespace vantrel
