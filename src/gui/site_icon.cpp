/*
 * Converts any image data Qt can read into a PNG no larger than 64 pixels a side, and turns such a
 * PNG back into an icon. toPng reads every image in the data, keeps the largest by area, scales it
 * down with its aspect kept, and encodes it. icon falls back to the theme's web-site icon when the
 * PNG is empty or unreadable.
 */
#include "gui/site_icon.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include "gui/theme_icons.h"

namespace vantrel::SiteIcon {

QByteArray toPng(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // An icon file holds several sizes: the largest is the best to scale down.
    QImage best;
    do {
        const QImage image = reader.read();
        if (!image.isNull() && image.width() * image.height() > best.width() * best.height())
            best = image;
    } while (reader.jumpToNextImage());
    if (best.isNull()) return {};
    if (best.width() > kMaxSide || best.height() > kMaxSide)
        best = best.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    best.save(&out, "PNG");
    return png;
}

QIcon icon(const QByteArray& png) {
    QPixmap pixmap;
    if (!png.isEmpty() && pixmap.loadFromData(png, "PNG")) return QIcon(pixmap);
    return ThemeIcons::webSite();
}

}  // namespace vantrel::SiteIcon
