#pragma once

#include <QIcon>
#include <QPalette>

namespace vantrel {

// Icons by their freedesktop names from the desktop's icon theme; where the theme has none
// (or there is no theme at all), the program's own drawing of it, in the palette's text
// colour so that it reads on light and dark windows alike.
namespace ThemeIcons {

QIcon get(const QString& name, const QPalette& palette);
// The program's own icon (the window's and the tray's).
QIcon application();

}  // namespace ThemeIcons

}  // namespace vantrel
