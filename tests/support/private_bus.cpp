/*
 * Runs a private dbus-daemon as a child process. start() writes a session-type bus configuration
 * that listens on a socket inside the object's temporary folder, launches the daemon with it and
 * reads the address the daemon prints. The destructor stops the process, and address() only has a
 * value once start() has returned true.
 */
#include "support/private_bus.h"

#include <QFile>

#include "support/temp_home.h"

namespace vantrel::test {

bool PrivateBus::installed() {
    return QFile::exists(kBinary);
}

PrivateBus::~PrivateBus() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    // Polite termination first. Kill only when the daemon has not exited within five seconds, so
    // the destructor waits at most ten seconds in all.
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool PrivateBus::start() {
    // The session bus's rules (only this user may connect), on a socket of our own.
    const QString config = dir_.path() + "/bus.conf";
    writeFile(config,
              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig>\n"
              "  <type>session</type>\n"
              "  <listen>unix:path=" +
                  QFile::encodeName(dir_.path()) +
                  "/bus</listen>\n"
                  "  <auth>EXTERNAL</auth>\n"
                  "  <policy context=\"default\">\n"
                  "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                  "    <allow eavesdrop=\"true\"/>\n"
                  "    <allow own=\"*\"/>\n"
                  "  </policy>\n"
                  "</busconfig>\n");
    // --nofork keeps the daemon as this QProcess's own child, so terminate() reaches it.
    // --print-address=1 makes it write its address as one line on standard output.
    process_.start(kBinary, {"--nofork", "--print-address=1", "--config-file=" + config});
    if (!process_.waitForStarted(5000)) {
        error_ = process_.errorString();
        return false;
    }
    // The address may arrive in pieces, so this waits until a whole line is buffered. It gives up
    // when ten seconds pass with no new output.
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(10000)) {
            error_ = "dbus-daemon printed no address: " + process_.readAllStandardError();
            return false;
        }
    }
    address_ = QString::fromUtf8(process_.readLine()).trimmed();
    return !address_.isEmpty();
}

}  // namespace vantrel::test
