/*
 * Finds icons for the program, first by freedesktop name in the current icon theme. Failing that,
 * get falls back to SVG drawings compiled into the program's resources, recoloured for the
 * palette, while named tries a list of names before a QStyle standard icon. category, history,
 * fileType and webSite map the program's image indices or file names onto such lists.
 * useFallbackTheme widens the search paths and picks a theme where none is set.
 */
#include "gui/theme_icons.h"

#include <QApplication>
#include <QFile>
#include <QMimeDatabase>
#include <QPainter>
#include <QStandardPaths>
#include <QSvgRenderer>

// The drawings live in the static GUI library: they have to be registered by hand.
static void registerBundledIcons() {
    // The static local runs Q_INIT_RESOURCE just once however often icons are asked for;
    // Q_INIT_RESOURCE cannot be used inside a namespace, which keeps this function outside
    // vantrel.
    static const bool registered = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)registered;
}

namespace vantrel::ThemeIcons {

namespace {

// The ink of the bundled drawings, replaced by the palette's text colour.
constexpr char kInk[] = "#1f1f1f";

QIcon bundled(const QString& name, const QPalette& palette) {
    registerBundledIcons();
    QFile file(QStringLiteral(":/icons/") + name + QStringLiteral(".svg"));
    // A name with no bundled drawing yields a null icon.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray svg = file.readAll();
    // Every occurrence of the ink is replaced by the palette's WindowText colour as "#rrggbb", so
    // the same drawing reads on light and dark windows.
    svg.replace(kInk, palette.color(QPalette::WindowText).name().toLatin1());
    QSvgRenderer renderer(svg);
    QIcon icon;
    // Five sizes at ratios 1 and 2 make ten pixmaps; size 24 at ratio 2 is rendered into 48 by 48
    // pixels.
    for (int size : {16, 22, 24, 32, 48}) {
        for (qreal ratio : {1.0, 2.0}) {
            QPixmap pixmap(QSize(size, size) * ratio);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            renderer.render(&painter);
            painter.end();
            // The SVG has been rendered across the pixmap's full device size; the ratio set now
            // makes the icon treat it as size by size logical pixels.
            pixmap.setDevicePixelRatio(ratio);
            icon.addPixmap(pixmap);
        }
    }
    return icon;
}

}  // namespace

QIcon get(const QString& name, const QPalette& palette) {
    // A theme icon, when present, is used as it is, without the palette's colour.
    if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    return bundled(name, palette);
}

QIcon application() {
    registerBundledIcons();
    // A theme icon named vantrel overrides the bundled one; the resources are registered first
    // because the fallback path points into them.
    if (QIcon::hasThemeIcon(QStringLiteral("vantrel")))
        return QIcon::fromTheme(QStringLiteral("vantrel"));
    return QIcon(QStringLiteral(":/icons/vantrel.svg"));
}

void useFallbackTheme() {
    // A platform without a desktop of its own searches no icon folders at all.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString icons = data + QStringLiteral("/icons");
        if (!paths.contains(icons)) paths << icons;
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    // An empty theme name or hicolor is replaced by Adwaita; any other theme the desktop chose
    // stays.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == u"hicolor")
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

QIcon named(const QStringList& names, QStyle::StandardPixmap fallback) {
    for (const QString& name : names)
        if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    // SP_CustomBase serves as "no fallback": with it, names missing from the theme give a null
    // icon.
    if (fallback != QStyle::SP_CustomBase) return QApplication::style()->standardIcon(fallback);
    return {};
}

QIcon category(int imageIndex) {
    // Indices 9 and 10 and every index above 12 take the default folder icon.
    switch (imageIndex) {
        case 0:  // All Projects
            return named({"folder-download"}, QStyle::SP_DirHomeIcon);
        case 1:  // Filters
            return named({"folder-saved-search", "system-search"},
                         QStyle::SP_FileDialogContentsView);
        case 2:  // Other
            return named({"folder"}, QStyle::SP_DirIcon);
        case 3:  // Downloading
            return named({"emblem-synchronizing", "emblem-downloads"}, QStyle::SP_ArrowDown);
        case 4:  // Completed
            return named({"emblem-default", "emblem-ok"}, QStyle::SP_DialogApplyButton);
        case 5:  // Scheduled
            return named({"x-office-calendar", "appointment-soon"},
                         QStyle::SP_FileDialogDetailedView);
        case 6:  // Compressed
            return named({"package-x-generic", "application-x-archive"}, QStyle::SP_DriveFDIcon);
        case 7:  // Programs
            return named({"application-x-executable", "application-x-generic"},
                         QStyle::SP_ComputerIcon);
        case 8:  // Multimedia
            return named({"video-x-generic", "audio-x-generic"}, QStyle::SP_MediaPlay);
        case 11:  // Incomplete
            return named({"image-loading", "document-open-recent"}, QStyle::SP_BrowserReload);
        case 12:  // Trash Can
            return named({"user-trash"}, QStyle::SP_TrashIcon);
        default:  // made by the user
            return named({"folder"}, QStyle::SP_DirIcon);
    }
}

QIcon history(int imageIndex) {
    // Indices without a case of their own, such as 22, get the icon of an entry not completed.
    switch (imageIndex) {
        case 9:   // a date row
        case 21:  // a date group
            return named({"x-office-calendar", "appointment-soon"},
                         QStyle::SP_FileDialogDetailedView);
        case 23:  // an address row
            return webSite();
        case 24:  // a comment row
            return named({"text-x-generic", "accessories-text-editor"}, QStyle::SP_FileIcon);
        case 25:  // a server
            return named({"network-server", "network-workgroup"}, QStyle::SP_DriveNetIcon);
        case 26:  // a letter
            return named({"folder", "inode-directory"}, QStyle::SP_DirIcon);
        case 20:  // a completed entry
            return named({"emblem-default", "emblem-ok"}, QStyle::SP_DialogApplyButton);
        default:  // an entry not completed
            return named({"image-loading", "document-open-recent"}, QStyle::SP_BrowserReload);
    }
}

QIcon fileType(const QString& fileName) {
    static const QMimeDatabase database;
    // MatchExtension judges by the name alone and never opens the file; the type's own icon name
    // is tried first, then its generic one, then a plain text icon.
    const QMimeType type = database.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    return named({type.iconName(), type.genericIconName(), QStringLiteral("text-x-generic")},
                 QStyle::SP_FileIcon);
}

QIcon webSite() {
    return named({"text-html", "web-browser", "applications-internet"}, QStyle::SP_DriveNetIcon);
}

}  // namespace vantrel::ThemeIcons
