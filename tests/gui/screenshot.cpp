#include "screenshot.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "support/wait_until.h"

namespace vantrel::test {

QImage screenshot(QWidget* window, const QString& name) {
    window->show();
    window->raise();
    window->activateWindow();
    if (!QTest::qWaitForWindowExposed(window, 20000)) return {};
    // Let layouts settle and the window system draw what was painted.
    waitUntil([] { return false; }, 300);
    // On a real window system the screen shows what reached it (a window that stays black
    // shows black); the offscreen platform has no screen to ask and renders the widget.
    const QImage image = QGuiApplication::platformName() == QLatin1String("offscreen")
                             ? window->grab().toImage()
                             : window->screen()->grabWindow(window->winId()).toImage();
    const QString folder = qEnvironmentVariable("VANTREL_SCREENSHOTS");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    return image;
}

int colourCount(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

}  // namespace vantrel::test
