#pragma once

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QString>
#include <QStyle>
#include <QWidget>
#include <functional>

namespace vantrel::test {

// Screenshots of windows for a person to look at: each window is shown in the light and the
// dark palette and saved as PNG under $SCREENSHOT_DIR (the build's screenshots folder),
// named after the window, the theme, the platform and the scale.
inline QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    p.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    p.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::Highlight, QColor(0x3d, 0x7a, 0xd6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ToolTipText, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::Mid, QColor(0x50, 0x50, 0x50));
    p.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    return p;
}

// Shows the window made by `make` in each theme, lets it paint, and saves its picture.
// Returns the files written.
inline QStringList saveScreenshots(const QString& name, const std::function<QWidget*()>& make) {
    const QString folder =
        qEnvironmentVariable("SCREENSHOT_DIR", QDir::tempPath() + "/vantrel-screenshots");
    QDir().mkpath(folder);
    const QString suffix =
        QStringLiteral("%1-%2x").arg(QApplication::platformName()).arg(qApp->devicePixelRatio());
    QStringList files;
    const QPalette light = QApplication::style()->standardPalette();
    for (const auto& [theme, palette] : {std::pair{QStringLiteral("light"), light},
                                         std::pair{QStringLiteral("dark"), darkPalette()}}) {
        QApplication::setPalette(palette);
        QWidget* widget = make();
        widget->show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QString file = QStringLiteral("%1/%2-%3-%4.png").arg(folder, name, theme, suffix);
        if (widget->grab().save(file)) files << file;
        widget->close();
        delete widget;
    }
    QApplication::setPalette(light);
    return files;
}

}  // namespace vantrel::test
