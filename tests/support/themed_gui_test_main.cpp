#include <gmock/gmock.h>

#include <QApplication>

#include "support/screenshots.h"

// Widget tests run inside a QApplication, in the look the screenshot variant asks for
// (VANTREL_TEST_THEME light or dark; QT_SCALE_FACTOR for the scale).
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vantrel::test::applyTestTheme();
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
