/*
 * Draws the start-up card and runs the splash window's life. showIfWanted creates and paints it
 * before the download list loads, and startUpDone raises it and starts a count-down on the shared
 * SecondTicker. The count-down, a click or a dialog taking focus then ends it through close. The
 * window is held in screen_ until close hands it to the event loop for deletion, so shown() is
 * false from then on and a second close only stops the ticker again.
 */
#include "gui/splash.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QSplashScreen>
#include <QWindow>

#include "common/settings_record.h"
#include "gui/second_ticker.h"
#include "gui/theme_icons.h"
#include "shell/identity.h"

namespace vantrel {

QPixmap splashPixmap(qreal devicePixelRatio) {
    const QFont base = QApplication::font();
    // Every measure is a multiple of unit, the font's line height but at least 13 pixels; a
    // 16-pixel font gives a card of 416 by 176 logical pixels.
    const int unit = std::max(13, QFontMetrics(base).height());
    const QSize size(unit * 26, unit * 11);
    // The pixmap is allocated in device pixels and then tagged with the ratio, so at ratio 2 the
    // 416 by 176 card has 832 by 352 pixels and stays sharp.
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

namespace {
constexpr int kSecondsAfterStartUp = 2;
}

StartupSplash::StartupSplash(SecondTicker& ticker, QObject* parent)
    : QObject(parent), ticker_(ticker) {
    connect(&ticker_, &SecondTicker::second, this, &StartupSplash::tick);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &StartupSplash::focusMoved);
}

StartupSplash::~StartupSplash() = default;

void StartupSplash::showIfWanted() {
    // Does nothing when the setting is off or a splash already exists.
    if (!CurrentSettings()->ViewSplashScreen || screen_) return;
    screen_ = std::make_unique<QSplashScreen>(splashPixmap(qApp->devicePixelRatio()));
    screen_->setObjectName(QStringLiteral("dlgSplash"));
    screen_->show();
    // Painted before the list starts loading, which keeps the event loop away for a while.
    qApp->processEvents(QEventLoop::ExcludeUserInputEvents);
}

void StartupSplash::startUpDone() {
    // A splash that is gone or already hidden, for instance clicked away, is disposed of now
    // instead of counting down.
    if (!shown()) return close();
    // Above the main window that just appeared, also where no window manager keeps it there.
    screen_->raise();
    secondsLeft_ = kSecondsAfterStartUp;
    ticker_.start();
}

void StartupSplash::close() {
    ticker_.stop();
    // Later: this may run inside the splash's own event handling.
    if (screen_) screen_.release()->deleteLater();
}

bool StartupSplash::shown() const {
    return screen_ && screen_->isVisible();
}

void StartupSplash::tick() {
    // With secondsLeft_ at 2 the first tick leaves 1 and the second reaches 0 and closes; a splash
    // already hidden closes on the next tick.
    if (!shown() || --secondsLeft_ <= 0) close();
}

void StartupSplash::focusMoved(QWindow* window) {
    // Only a dialog window closes it; focus moving to the main window leaves the count-down
    // running.
    if (screen_ && window && window->type() == Qt::Dialog) close();
}

}  // namespace vantrel
