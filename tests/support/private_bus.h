#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace vantrel::test {

// A D-Bus daemon of the test's own, listening on a socket in a temporary folder: a stand-in
// for the system bus (DBUS_SYSTEM_BUS_ADDRESS) that no real service is on. Stopped with the
// object.
class PrivateBus {
public:
    static constexpr const char* kBinary = "/usr/bin/dbus-daemon";
    static bool installed();

    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Starts the daemon; false with errorString() when it does not come up.
    bool start();
    QString address() const { return address_; }
    QString errorString() const { return error_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString address_;
    QString error_;
};

}  // namespace vantrel::test
