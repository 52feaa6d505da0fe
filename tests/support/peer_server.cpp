/*
 * Runs any server program as a child for tests. start() picks a free port on the host and writes
 * each registered config with "{port}" and "{dir}" filled in. It fills the same placeholders in
 * the arguments and applies any extra environment variables. It then starts the program and waits
 * until a TCP connection to the port succeeds. If the program dies with "in use" in its output,
 * start() tries again on another port. Output collects in output_ across stop() and output().
 */
#include "support/peer_server.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include "support/temp_home.h"

namespace vantrel::test {

namespace {

constexpr int kStartAttempts = 4;
constexpr int kReadyTimeoutMs = 15000;

// Port 0 lets the system choose. The probe closes on return, so another program may take the port
// before the server binds it, which is why start() retries.
quint16 freePort(const QString& host) {
    QTcpServer probe;
    if (!probe.listen(QHostAddress(host), 0)) return 0;
    return probe.serverPort();
}

}  // namespace

PeerServer::PeerServer() {
    process_.setProcessChannelMode(QProcess::MergedChannels);
}

PeerServer::~PeerServer() {
    stop();
}

bool PeerServer::installed(const QString& program) {
    return QFileInfo(program).isExecutable();
}

void PeerServer::writeConfig(const QString& name, const QByteArray& text) {
    configs_.append({name, text});
}

// The text is taken by value, so the placeholders are replaced in a copy: with port 8080, "listen
// {port}" becomes "listen 8080".
QByteArray PeerServer::fill(QByteArray text) const {
    return text.replace("{port}", QByteArray::number(port_)).replace("{dir}", QFile::encodeName(dir_.path()));
}

bool PeerServer::accepts(const QString& host) const {
    QTcpSocket probe;
    probe.connectToHost(QHostAddress(host), port_);
    return probe.waitForConnected(200);
}

bool PeerServer::start(const QString& program, const QStringList& arguments, const QString& host) {
    stop();
    if (!installed(program)) {
        error_ = program + QStringLiteral(" is not installed");
        return false;
    }
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        port_ = freePort(host);
        // Configs are rewritten on every attempt because the port changes.
        for (const auto& [name, text] : configs_) {
            if (!writeWholeFile(dir_.path() + '/' + name, fill(text))) {
                error_ = QStringLiteral("cannot write ") + name;
                return false;
            }
        }
        QStringList filled;
        for (const QString& argument : arguments)
            filled << QString::fromUtf8(fill(argument.toUtf8()));
        if (!environment_.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // Each entry is split at its first '=': "A=b=c" sets A to "b=c".
            for (const QString& variable : environment_)
                environment.insert(variable.section('=', 0, 0), variable.section('=', 1));
            process_.setProcessEnvironment(environment);
        }
        process_.start(program, filled);
        if (!process_.waitForStarted(5000)) {
            error_ = QStringLiteral("cannot run %1: %2").arg(program, process_.errorString());
            return false;
        }
        const QDeadlineTimer deadline(kReadyTimeoutMs);
        while (!deadline.hasExpired() && process_.state() != QProcess::NotRunning) {
            // Only checks that a connection is accepted; the reply is not read.
            if (accepts(host)) return true;
            process_.waitForFinished(50);
        }
        // output_ builds up across attempts, so the check below and the error message also cover
        // earlier output.
        output_ += process_.readAll();
        const bool died = process_.state() == QProcess::NotRunning;
        stop();
        // A server that died may have lost its port to another program: try another one.
        if (!died || !output_.toLower().contains("in use")) {
            error_ = QStringLiteral("%1 did not start:\n%2").arg(program, QString::fromLocal8Bit(output_));
            return false;
        }
    }
    error_ = program + QStringLiteral(" found every port it was given in use");
    return false;
}

void PeerServer::stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
    // Keeps whatever the program printed before it exited.
    output_ += process_.readAll();
}

QByteArray PeerServer::output() {
    if (process_.state() != QProcess::NotRunning) output_ += process_.readAll();
    return output_;
}

}  // namespace vantrel::test
