#include <gmock/gmock.h>

#include <QCoreApplication>

// Test programs run inside a QCoreApplication so that event loops, timers and queued
// signals work as they do in the program.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
