#include "gui/splash.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>

#include "gui/theme_icons.h"
#include "shell/identity.h"

namespace vantrel {

QPixmap splashPixmap(qreal devicePixelRatio) {
    const QFont base = QApplication::font();
    const int unit = std::max(13, QFontMetrics(base).height());
    const QSize size(unit * 26, unit * 11);
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, QColor(0x26, 0x7a, 0xd8));
    gradient.setColorAt(1, QColor(0x15, 0x4e, 0x98));
    p.fillRect(QRect(QPoint(), size), gradient);

    const int icon = unit * 5;
    ThemeIcons::application().paint(&p, QRect(unit * 2, (size.height() - icon) / 2, icon, icon));
    QFont title = base;
    title.setPixelSize(unit * 2);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    const QRect text(unit * 8, unit * 3, size.width() - unit * 9, unit * 3);
    p.drawText(text, Qt::AlignLeft | Qt::AlignBottom, Identity::productName());
    QFont small = base;
    small.setPixelSize(unit);
    p.setFont(small);
    p.setPen(QColor(255, 255, 255, 210));
    p.drawText(QRect(unit * 8, unit * 6 + unit / 2, size.width() - unit * 9, unit * 2),
               Qt::AlignLeft | Qt::AlignTop,
               QObject::tr("Version %1").arg(Identity::fullVersion()));
    p.drawText(QRect(unit * 8, unit * 8, size.width() - unit * 9, unit * 2),
               Qt::AlignLeft | Qt::AlignTop, QObject::tr("Loading downloads..."));
    return pixmap;
}

}  // namespace vantrel
