#pragma once

// A server program of the machine run as a child of the test on a free port of 127.0.0.1
// (or ::1), with its configuration in a temporary folder: the FTP servers, the SOCKS and HTTP
// proxies the protocol tests talk to. Stopped by its own pid; never a server the test did not
// start.
//
//   PeerServer microsocks;
//   ASSERT_TRUE(microsocks.start("/usr/bin/microsocks", {"-i", "127.0.0.1", "-p", "{port}"}))
//       << microsocks.errorString().toStdString();
//   ... connect to 127.0.0.1:microsocks.port() ...
//
// "{port}" and "{dir}" in the arguments and in configuration files written with
// writeConfig() become the chosen port and the temporary folder.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vantrel::test {

class PeerServer {
public:
    PeerServer();
    ~PeerServer();
    PeerServer(const PeerServer&) = delete;
    PeerServer& operator=(const PeerServer&) = delete;

    // Starts `program` and returns once something accepts on the port; another free port is
    // tried when the first was taken meanwhile. `host` is where it listens.
    bool start(const QString& program, const QStringList& arguments,
               const QString& host = QStringLiteral("127.0.0.1"));
    void stop();
    bool running() const { return process_.state() != QProcess::NotRunning; }

    // Writes a file into the temporary folder before start(); the placeholders are filled
    // when the server starts.
    void writeConfig(const QString& name, const QByteArray& text);
    void setEnvironment(const QStringList& variables) { environment_ = variables; }

    quint16 port() const { return port_; }
    QString dir() const { return dir_.path(); }
    QString errorString() const { return error_; }
    // What the server printed.
    QByteArray output();

    // Whether a program is there to run; tests skip without it.
    static bool installed(const QString& program);

private:
    QByteArray fill(QByteArray text) const;
    bool accepts(const QString& host) const;

    QTemporaryDir dir_;
    QProcess process_;
    QList<std::pair<QString, QByteArray>> configs_;
    QStringList environment_;
    QByteArray output_;
    quint16 port_ = 0;
    QString error_;
};

}  // namespace vantrel::test
