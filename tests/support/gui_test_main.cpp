#include <gmock/gmock.h>

#include <QApplication>

// Widget tests run inside a QApplication, on the offscreen platform unless the test is run
// on a display of its own (the screenshot tests under Xvfb).
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
