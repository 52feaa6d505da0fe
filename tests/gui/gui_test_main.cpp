#include <gmock/gmock.h>

#include <QPalette>
#include <QStyle>

#include "gui/vantrel_application.h"

namespace {

// A dark desktop theme, as a user who chose one would have it.
QPalette darkPalette() {
    QPalette p;
    const QColor window(0x2b, 0x2d, 0x31), base(0x1e, 0x1f, 0x22), text(0xe6, 0xe6, 0xe6);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x78, 0xae, 0xed));
    p.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    return p;
}

}  // namespace

// Widget tests run inside the program's own application object, in the Fusion style, light
// or dark (VANTREL_TEST_THEME=dark), on whatever platform QT_QPA_PLATFORM names.
int main(int argc, char** argv) {
    // Never on the user's own screen, and listing the tests needs no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    vantrel::VantrelApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    if (qgetenv("VANTREL_TEST_THEME") == "dark") QApplication::setPalette(darkPalette());
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
