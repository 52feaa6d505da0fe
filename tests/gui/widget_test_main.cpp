#include <gmock/gmock.h>

#include <QApplication>

// Window tests run inside a QApplication, on whatever platform the environment names
// (offscreen in CTest, xcb under Xvfb).
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
