/*
 * Sets the look that widget tests run in and saves pictures of windows into one folder per
 * variant. screenshotVariant() reads the same VANTREL_TEST_THEME as applyTestTheme(), plus
 * QT_SCALE_FACTOR and the platform name. This gives each combination of theme, scale and platform
 * its own folder, so runs in different looks keep separate pictures.
 */
#include "support/screenshots.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "gui/theme_icons.h"
#include "support/dark_palette.h"

namespace vantrel::test {

namespace {

bool dark() {
    return qgetenv("VANTREL_TEST_THEME") == "dark";
}

}  // namespace

void applyTestTheme() {
    ThemeIcons::useFallbackTheme();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The light palette is the Fusion style's standard one, not the desktop's, so pictures do not
    // depend on the machine's colours.
    QApplication::setPalette(dark() ? darkPalette() : QApplication::style()->standardPalette());
}

QString screenshotVariant() {
    const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
    // With QT_SCALE_FACTOR unset, the light theme and the offscreen platform, this gives
    // "light-1x-offscreen". The scale is copied as written, so "1.5" gives "light-1.5x-offscreen".
    return QStringLiteral("%1-%2x-%3")
        .arg(dark() ? "dark" : "light", scale.isEmpty() ? QByteArray("1") : scale,
             QGuiApplication::platformName());
}

QString saveScreenshot(QWidget* window, const QString& name) {
    if (!window->isVisible()) window->show();
    // A window that is never exposed fails the check but does not stop the function, so a picture
    // is still attempted.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    // Layouts, icons and the first paint arrive from the event loop.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
    const QByteArray root = qgetenv("VANTREL_SCREENSHOTS");
    const QString folder = (root.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(root)) +
                           QStringLiteral("/screenshots/") + screenshotVariant();
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    QPixmap picture;
    // On xcb the X server's copy of the window is grabbed. On other platforms, or when that grab
    // comes back null, the widget renders itself instead.
    if (QGuiApplication::platformName() == u"xcb" && window->windowHandle())
        picture = window->windowHandle()->screen()->grabWindow(window->winId());
    if (picture.isNull()) picture = window->grab();
    EXPECT_FALSE(picture.isNull()) << name.toStdString();
    EXPECT_TRUE(picture.save(path)) << path.toStdString();
    return path;
}

}  // namespace vantrel::test
