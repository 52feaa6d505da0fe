#include "gui/theme_icons.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

// The drawings live in the static GUI library: they have to be registered by hand.
static void registerBundledIcons() {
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
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray svg = file.readAll();
    svg.replace(kInk, palette.color(QPalette::WindowText).name().toLatin1());
    QSvgRenderer renderer(svg);
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48}) {
        for (qreal ratio : {1.0, 2.0}) {
            QPixmap pixmap(QSize(size, size) * ratio);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            renderer.render(&painter);
            painter.end();
            pixmap.setDevicePixelRatio(ratio);
            icon.addPixmap(pixmap);
        }
    }
    return icon;
}

}  // namespace

QIcon get(const QString& name, const QPalette& palette) {
    if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    return bundled(name, palette);
}

QIcon application() {
    registerBundledIcons();
    if (QIcon::hasThemeIcon(QStringLiteral("vantrel")))
        return QIcon::fromTheme(QStringLiteral("vantrel"));
    return QIcon(QStringLiteral(":/icons/vantrel.svg"));
}

}  // namespace vantrel::ThemeIcons
