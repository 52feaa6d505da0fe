#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/instance_protocol.h"
#include "platform/instance_server.h"
#include "support/temp_home.h"

namespace vantrel {
namespace {

using namespace InstanceProtocol;

TEST(InstanceProtocol, RequestsAreFramedAndBounded) {
    const QByteArray bytes = encodeRequest({kAddAtOnce, "URL=ü"});
    EXPECT_EQ(bytes.left(4), "VTH1");
    EXPECT_EQ(bytes.mid(4, 4), QByteArray("\xff\xff\xff\xff", 4));
    EXPECT_EQ(bytes.mid(8, 4), QByteArray("\x06\0\0\0", 4));

    for (qsizetype cut = 0; cut < bytes.size(); ++cut)
        EXPECT_EQ(parseRequest(bytes.left(cut)).state, ParseState::kIncomplete) << cut;
    const ParseResult whole = parseRequest(bytes + "trailing");
    ASSERT_EQ(whole.state, ParseState::kComplete);
    EXPECT_EQ(whole.request.kind, kAddAtOnce);
    EXPECT_EQ(whole.request.text, "URL=ü");

    EXPECT_EQ(parseRequest("GET / HTTP/1.1\r\n").state, ParseState::kInvalid);
    EXPECT_EQ(parseRequest("VX").state, ParseState::kInvalid);
    QByteArray huge = "VTH1" + QByteArray(4, '\0') + QByteArray("\xff\xff\xff\x7f", 4);
    EXPECT_EQ(parseRequest(huge).state, ParseState::kInvalid);
    EXPECT_EQ(parseAnswer(encodeAnswer(-7)), -7);
}

class InstanceChannelTest : public ::testing::Test {
protected:
    // Runs the client program in another process and lets the server answer meanwhile.
    QString sendFromAnotherProcess(const QString& folder, int kind, const QString& text,
                                   const QStringList& runAs = {}) {
        QProcess client;
        const QString program = QCoreApplication::applicationDirPath() + "/hand_off_client";
        const QStringList arguments{folder, QString::number(kind), text};
        if (runAs.isEmpty())
            client.start(program, arguments);
        else
            client.start(runAs.first(), runAs.mid(1) + QStringList{program} + arguments);
        while (!client.waitForFinished(20))
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return QString::fromUtf8(client.readAllStandardOutput()).trimmed();
    }
    test::TempHome home;
};

TEST_F(InstanceChannelTest, ASecondProcessHandsOverAndGetsTheAnswer) {
    const QString folder = home.runtimeDir() + "/";
    InstanceServer first;
    ASSERT_EQ(first.claim(folder), InstanceServer::Claim::kClaimed) << first.error().toStdString();
    QList<std::pair<int, QString>> received;
    first.setHandler([&](int kind, const QString& text) {
        received << std::pair(kind, text);
        return 42;
    });

    InstanceServer second;
    EXPECT_EQ(second.claim(folder), InstanceServer::Claim::kAlreadyRunning);

    EXPECT_EQ(sendFromAnotherProcess(folder, 0, "URL=http://a/f.zip"), "42");
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.at(0), std::pair(0, QString("URL=http://a/f.zip")));

    const int mode = test::modeOf(folder + socketName());
    ASSERT_GE(mode, 0);
    EXPECT_EQ(mode & 0077, 0);  // nobody else may even connect
}

TEST_F(InstanceChannelTest, ARequestBeforeTheHandlerWaitsForIt) {
    // The program listens before its core is up; a link handed over meanwhile is not lost.
    const QString folder = home.runtimeDir() + "/";
    InstanceServer server;
    ASSERT_EQ(server.claim(folder), InstanceServer::Claim::kClaimed)
        << server.error().toStdString();
    QList<QString> received;
    QTimer::singleShot(300, &server, [&] {
        server.setHandler([&](int, const QString& text) {
            received << text;
            return 5;
        });
    });
    EXPECT_EQ(sendFromAnotherProcess(folder, 0, "URL=http://a/early.zip"), "5");
    EXPECT_EQ(received, QList<QString>{"URL=http://a/early.zip"});
}

TEST_F(InstanceChannelTest, AStaleSocketOfADeadInstanceIsReplaced) {
    const QString folder = home.runtimeDir() + "/";
    test::writeFile(folder + socketName(), "left behind");
    InstanceServer server;
    ASSERT_EQ(server.claim(folder), InstanceServer::Claim::kClaimed);
    server.setHandler([](int, const QString&) { return 1; });
    EXPECT_EQ(sendFromAnotherProcess(folder, 0, "URL=x"), "1");
}

TEST_F(InstanceChannelTest, AnotherUserIsRefusedBeforeAnythingIsRead) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the client as nobody";
    if (QStandardPaths::findExecutable("setpriv").isEmpty()) GTEST_SKIP() << "no setpriv";
    // A folder and socket everyone may reach, so that only the peer check stands between.
    QTemporaryDir open;
    ::chmod(QFile::encodeName(open.path()).constData(), 0755);
    const QString folder = open.path() + "/";
    InstanceServer server;
    ASSERT_TRUE(server.listenAt(folder + socketName(), true)) << server.error().toStdString();
    int handled = 0;
    server.setHandler([&](int, const QString&) { return ++handled; });
    QSignalSpy refused(&server, &InstanceServer::peerRefused);

    const QStringList asNobody{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    EXPECT_EQ(sendFromAnotherProcess(folder, 0, "URL=http://a/f\r\nMode=START", asNobody), "none");
    EXPECT_EQ(handled, 0);
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused.at(0).at(0).toUInt(), 65534u);

    EXPECT_EQ(sendFromAnotherProcess(folder, 0, "URL=x"), "1");  // the owner still gets through
}

TEST_F(InstanceChannelTest, GarbageAndSilenceDoNotReachTheHandler) {
    const QString folder = home.runtimeDir() + "/";
    InstanceServer server;
    ASSERT_EQ(server.claim(folder), InstanceServer::Claim::kClaimed);
    int handled = 0;
    server.setHandler([&](int, const QString&) { return ++handled; });

    QLocalSocket garbage;
    garbage.connectToServer(folder + socketName());
    ASSERT_TRUE(garbage.waitForConnected(1000));
    garbage.write("GET / HTTP/1.0\r\n\r\n");
    garbage.flush();
    for (int i = 0; i < 50 && garbage.state() == QLocalSocket::ConnectedState; ++i) {
        QCoreApplication::processEvents();
        garbage.waitForDisconnected(10);
    }
    EXPECT_EQ(garbage.state(), QLocalSocket::UnconnectedState);
    EXPECT_EQ(handled, 0);
}

// Connections that flood the socket and say nothing are cut off beyond a bound; the owner's
// hand-off still gets through once the held ones go.
TEST_F(InstanceChannelTest, AFloodOfSilentConnectionsIsBounded) {
    const QString folder = home.runtimeDir() + "/";
    InstanceServer server;
    ASSERT_EQ(server.claim(folder), InstanceServer::Claim::kClaimed);
    server.setHandler([](int, const QString&) { return 7; });

    std::vector<std::unique_ptr<QLocalSocket>> silent;
    for (int i = 0; i < 24; ++i) {
        silent.push_back(std::make_unique<QLocalSocket>());
        silent.back()->connectToServer(folder + socketName());
        ASSERT_TRUE(silent.back()->waitForConnected(1000));
    }
    for (int i = 0; i < 100; ++i) {
        QCoreApplication::processEvents();
        silent.back()->waitForDisconnected(5);
    }
    const auto held = std::count_if(silent.begin(), silent.end(), [](const auto& socket) {
        return socket->state() == QLocalSocket::ConnectedState;
    });
    EXPECT_EQ(held, 16);

    silent.clear();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(sendFromAnotherProcess(folder, 0, "URL=x"), "7");
}

}  // namespace
}  // namespace vantrel
