#pragma once

#include <QString>

class QWidget;

namespace vantrel::test {

// The look of a widget test: the icon theme the program falls back to, and a light or dark
// palette (VANTREL_TEST_THEME=dark) on the Fusion style, as a desktop with that colour scheme
// would show the program.
void applyTestTheme();

// The variant of this run: "<theme>-<scale>x-<platform>", e.g. "dark-2x-offscreen".
QString screenshotVariant();

// Shows `window` (when it is not shown yet), lets it lay itself out and paint, and saves what
// it shows as <VANTREL_SCREENSHOTS or the working folder>/screenshots/<variant>/<name>.png:
// on a real X server what the server shows, else what the widget paints. Returns the path.
QString saveScreenshot(QWidget* window, const QString& name);

}  // namespace vantrel::test
