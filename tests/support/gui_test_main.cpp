#include <gmock/gmock.h>

#include <QApplication>

// Widget tests run inside a QApplication, on whichever platform the environment names
// (offscreen unless said otherwise).
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
