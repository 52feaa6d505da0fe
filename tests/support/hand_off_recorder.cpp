// A stand-in for the running instance: it listens where the instance would (the user's
// private runtime folder) and writes every hand-off it receives to a file, one JSON object a
// line ({"kind": ..., "text": ...}), answering 1 (0 to clipboard questions).
//     hand_off_recorder FILE
// It prints "ready" once it listens and ends on SIGTERM or when its standard input closes.

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <cstdio>

#include "platform/instance_server.h"
#include "platform/user_folders.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: hand_off_recorder FILE\n");
        return 2;
    }
    QFile log(QString::fromLocal8Bit(argv[1]));
    if (!log.open(QIODevice::Append)) return 1;
    vantrel::InstanceServer server;
    if (server.claim(vantrel::UserFolders::privateRuntimeFolder()) !=
        vantrel::InstanceServer::Claim::kClaimed) {
        std::fprintf(stderr, "hand_off_recorder: %s\n", qPrintable(server.error()));
        return 1;
    }
    server.setHandler([&log](int kind, const QString& text) {
        log.write(QJsonDocument(QJsonObject{{"kind", kind}, {"text", text}})
                      .toJson(QJsonDocument::Compact) +
                  '\n');
        log.flush();
        return text.startsWith(QStringLiteral("CheckClipboard=")) ? 0 : 1;
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app] {
        char byte;
        if (::read(STDIN_FILENO, &byte, 1) <= 0) app.quit();
    });
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}
