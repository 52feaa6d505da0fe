// Sends one hand-off request from a separate process, as a second start does:
//     hand_off_client FOLDER KIND TEXT
// Prints the instance's answer, or "none" (exit status 1) when nobody answers.

#include <QByteArray>
#include <QCoreApplication>
#include <cstdio>

#include "platform/instance_client.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: hand_off_client FOLDER KIND TEXT\n");
        return 2;
    }
    bool isNumber = false;
    const int kind = QByteArray(argv[2]).toInt(&isNumber);
    if (!isNumber) {
        std::fprintf(stderr, "hand_off_client: KIND must be a number\n");
        return 2;
    }
    const auto answer = vantrel::InstanceClient::send(QString::fromLocal8Bit(argv[1]), kind,
                                                      QString::fromLocal8Bit(argv[3]), 3000);
    if (!answer) {
        std::puts("none");
        return 1;
    }
    std::printf("%d\n", *answer);
    return 0;
}
