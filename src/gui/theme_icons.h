#pragma once

#include <QIcon>
#include <QPalette>
#include <QStringList>
#include <QStyle>

namespace vantrel {

// The program's pictures from the desktop's icon theme, so that the windows look like the
// rest of the desktop. Where a desktop names no theme (a bare X server, the offscreen
// platform) Adwaita stands in; where the theme lacks an icon, the program's own drawing (in
// the palette's text colour, for light and dark windows alike) or the style's icon does.
namespace ThemeIcons {

QIcon get(const QString& name, const QPalette& palette);
// The program's own icon (the window's and the tray's).
QIcon application();

// Call once after the application object exists.
void useFallbackTheme();

// The first icon of `names` the theme has, else the style's `fallback`.
QIcon named(const QStringList& names, QStyle::StandardPixmap fallback = QStyle::SP_CustomBase);

// The image list of the category tree, by image index (IconIndex of a category).
QIcon category(int imageIndex);
// The pictures of the history tree, by the history's image numbers.
QIcon history(int imageIndex);
// The icon of a file by its name's type (the file manager's icon for it).
QIcon fileType(const QString& fileName);
// A web site without an icon of its own.
QIcon webSite();

}  // namespace ThemeIcons

}  // namespace vantrel
