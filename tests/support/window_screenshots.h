#pragma once

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QString>
#include <QStyle>
#include <QWidget>
#include <functional>

#include "support/dark_palette.h"

namespace vantrel::test {

// Screenshots of windows for a person to look at: each window is shown in the light and the
// dark palette and saved as PNG under $SCREENSHOT_DIR (the build's screenshots folder),
// named after the window, the theme, the platform and the scale.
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
