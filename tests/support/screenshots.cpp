#include "support/screenshots.h"

#include "gui/theme_icons.h"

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

namespace vantrel::test {

namespace {

bool dark() {
    return qgetenv("VANTREL_TEST_THEME") == "dark";
}

QPalette darkPalette() {
    QPalette p;
    const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230);
    const QColor disabled(127, 127, 127), highlight(42, 130, 218);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(160, 160, 160));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, highlight);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Light, window.lighter(150));
    p.setColor(QPalette::Midlight, window.lighter(125));
    p.setColor(QPalette::Mid, window.darker(120));
    p.setColor(QPalette::Dark, window.darker(160));
    p.setColor(QPalette::Shadow, Qt::black);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 80));
    return p;
}

}  // namespace

void applyTestTheme() {
    ThemeIcons::useFallbackTheme();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(dark() ? darkPalette() : QApplication::style()->standardPalette());
}

QString screenshotVariant() {
    const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
    return QStringLiteral("%1-%2x-%3")
        .arg(dark() ? "dark" : "light", scale.isEmpty() ? QByteArray("1") : scale,
             QGuiApplication::platformName());
}

QString saveScreenshot(QWidget* window, const QString& name) {
    if (!window->isVisible()) window->show();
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
    if (QGuiApplication::platformName() == u"xcb" && window->windowHandle())
        picture = window->windowHandle()->screen()->grabWindow(window->winId());
    if (picture.isNull()) picture = window->grab();
    EXPECT_FALSE(picture.isNull()) << name.toStdString();
    EXPECT_TRUE(picture.save(path)) << path.toStdString();
    return path;
}

}  // namespace vantrel::test
