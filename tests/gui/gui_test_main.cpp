#include <gmock/gmock.h>

#include <QPalette>
#include <QStyle>

#include "gui/vantrel_application.h"
#include "support/dark_palette.h"

// Widget tests run inside the program's own application object, in the Fusion style, light
// or dark (VANTREL_TEST_THEME=dark), on whatever platform QT_QPA_PLATFORM names.
int main(int argc, char** argv) {
    // Never on the user's own screen, and listing the tests needs no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    vantrel::VantrelApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    if (qgetenv("VANTREL_TEST_THEME") == "dark")
        QApplication::setPalette(vantrel::test::darkPalette());
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
