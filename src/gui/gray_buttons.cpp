/*
 * Turns a tool bar's icons grey and gives a button its colours back while the pointer is over it.
 * apply stores each action's colour icon once, as a dynamic property, and then sets grey icons on
 * the buttons. It also installs one filter per bar that is shared by all its buttons and swaps the
 * icon on enter and leave; turning the mode off restores the colour icon. Only buttons that exist
 * when apply is called are handled.
 */
#include "gui/gray_buttons.h"

#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>

namespace vantrel::GrayButtons {

namespace {

const char kColourIcon[] = "vantrelColourIcon";
const char kFilterName[] = "grayButtonsHover";

QIcon desaturated(const QIcon& icon) {
    QIcon gray;
    // The grey icon holds only these four sizes at ratios 1 and 2; other sizes are scaled from
    // them.
    for (int size : {16, 22, 24, 32}) {
        for (qreal ratio : {1.0, 2.0}) {
            QImage image = icon.pixmap(QSize(size, size), ratio)
                               .toImage()
                               .convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < image.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    // qGray weighs red, green and blue into one level, and alpha is kept so that
                    // transparent edges stay transparent.
                    const int g = qGray(line[x]);
                    line[x] = qRgba(g, g, g, qAlpha(line[x]));
                }
            }
            QPixmap pixmap = QPixmap::fromImage(image);
            pixmap.setDevicePixelRatio(ratio);
            gray.addPixmap(pixmap);
        }
    }
    return gray;
}

// Gives a button its colours back while the pointer is over it.
class HoverColour : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* button = qobject_cast<QToolButton*>(watched);
        // The filter returns false in every case, so the button still receives each event,
        // including the enter and leave events it reacts to.
        if (!button || !button->defaultAction()) return false;
        const QIcon colour = button->defaultAction()->property(kColourIcon).value<QIcon>();
        if (colour.isNull()) return false;
        if (event->type() == QEvent::Enter) button->setIcon(colour);
        // The grey icon is computed again on each leave rather than cached.
        if (event->type() == QEvent::Leave) button->setIcon(desaturated(colour));
        return false;
    }
};

}  // namespace

void apply(QToolBar* bar, bool on) {
    // Found by name: the filter is a plain QObject to the meta-object system.
    QObject* filter =
        bar->findChild<QObject*>(QLatin1String(kFilterName), Qt::FindDirectChildrenOnly);
    if (!filter) {
        filter = new HoverColour(bar);
        filter->setObjectName(QLatin1String(kFilterName));
    }
    for (QAction* action : bar->actions()) {
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        if (!button || action->icon().isNull()) continue;
        QIcon colour = action->property(kColourIcon).value<QIcon>();
        if (colour.isNull()) {
            colour = action->icon();
            // The first icon seen is remembered as the colour one, so a later call never takes an
            // icon that is already grey for the colour icon.
            action->setProperty(kColourIcon, QVariant::fromValue(colour));
        }
        // Removing the filter first gives every call the same starting point, and it stays off
        // when the mode is off.
        button->removeEventFilter(filter);
        if (on) {
            button->setIcon(desaturated(colour));
            button->installEventFilter(filter);
        } else {
            button->setIcon(colour);
        }
    }
}

}  // namespace vantrel::GrayButtons
