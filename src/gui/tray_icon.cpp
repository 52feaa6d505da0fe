/*
 * Shows the program's icon in the desktop tray, checks once a second whether a tray exists, and
 * animates the icon while downloads run. The constructor builds four ring frames from the idle
 * icon up front. A 250 ms timer then steps through the frames until setRunning(false) puts back
 * the idle icon, with the product name as the hint. check() acts only when the answer changes.
 */
#include "gui/tray_icon.h"

#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

#include "gui/theme_icons.h"
#include "shell/identity.h"

namespace vantrel {

namespace {

// The program's icon with a ring that runs round it: frame 0 to 3.
QIcon frame(const QIcon& base, int index) {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap = base.pixmap(QSize(size, size));
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The pen grows with the size but never goes below 1.5: 16 px gives 1.6 and 64 px gives
        // 6.4. The ring is inset by half a pen so the stroke stays inside the pixmap.
        const qreal pen = std::max(1.5, size / 10.0);
        const QRectF ring(pen / 2, pen / 2, size - pen, size - pen);
        p.setPen(QPen(QColor(0x33, 0xd1, 0x7a), pen, Qt::SolidLine, Qt::RoundCap));
        // Qt angles are in sixteenths of a degree, counter-clockwise from three o'clock. Frame 0
        // starts at twelve o'clock, each later frame starts 90 degrees further clockwise, and
        // every arc sweeps 120 degrees clockwise.
        p.drawArc(ring, (90 - index * 90) * 16, -120 * 16);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

TrayIcon::TrayIcon(QMenu* menu, QObject* parent)
    : QObject(parent),
      tray_(new QSystemTrayIcon(this)),
      isAvailable_([] { return QSystemTrayIcon::isSystemTrayAvailable(); }) {
    idle_ = ThemeIcons::application();
    for (int i = 0; i < 4; ++i)
        frames_[i] = frame(idle_, i);
    tray_->setIcon(idle_);
    tray_->setContextMenu(menu);
    tray_->setToolTip(Identity::productName());
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) emit clicked();
            });
    checkTimer_.setInterval(1000);
    connect(&checkTimer_, &QTimer::timeout, this, &TrayIcon::check);
    checkTimer_.start();
    animation_.setInterval(250);
    connect(&animation_, &QTimer::timeout, this, &TrayIcon::nextFrame);
    // available_ starts false, so this first check shows the tray and emits availabilityChanged
    // only if a tray is found.
    check();
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::setAvailability(std::function<bool()> available) {
    isAvailable_ = std::move(available);
    check();
}

void TrayIcon::check() {
    const bool now = isAvailable_();
    if (now == available_) return;
    available_ = now;
    tray_->setVisible(now);
    emit availabilityChanged(now);
}

void TrayIcon::setRunning(bool running) {
    if (running == animation_.isActive()) return;
    if (running) {
        animation_.start();
    } else {
        animation_.stop();
        tray_->setIcon(idle_);
        tray_->setToolTip(Identity::productName());
    }
}

void TrayIcon::nextFrame() {
    // frame_ is not reset on stop, so a new run goes on from the last frame shown.
    frame_ = (frame_ + 1) % 4;
    tray_->setIcon(frames_[frame_]);
}

void TrayIcon::setHint(const QString& hint) {
    tray_->setToolTip(hint);
}

void TrayIcon::showBalloon(const QString& title, const QString& text) {
    if (available_) tray_->showMessage(title, text, idle_);
}

}  // namespace vantrel
