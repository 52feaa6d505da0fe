#pragma once

#include <QString>

#include "platform/dial_up_backend.h"

namespace vantrel::NetworkManagerReasons {

// States of an active connection (NMActiveConnectionState).
enum ActiveState : uint {
    kActivating = 1,
    kActivated = 2,
    kDeactivating = 3,
    kDeactivated = 4,
};

// States of a device (NMDeviceState).
enum DeviceState : uint {
    kDevicePrepare = 40,
    kDeviceConfig = 50,
    kDeviceNeedAuth = 60,
    kDeviceIpConfig = 70,
    kDeviceIpCheck = 80,
    kDeviceSecondaries = 90,
    kDeviceActivated = 100,
    kDeviceDeactivating = 110,
    kDeviceFailed = 120,
};

// Why an activation ended, from the active connection's reason and, when the device said
// more (a busy modem, no carrier), the device's reason; 0 when the device said nothing.
DialFailure endOfActivation(uint activeReason, uint deviceReason);

// A D-Bus error answering ActivateConnection.
DialFailure dbusError(const QString& name, const QString& message);

// The line of progress text for a device state; empty for states that have none.
QString deviceStateText(uint state, const QString& deviceName, uint deviceType);

// Whether a profile of this type dials a line of its own (modem, PPPoE, Bluetooth).
bool isDialUpType(const QString& type);

}  // namespace vantrel::NetworkManagerReasons
