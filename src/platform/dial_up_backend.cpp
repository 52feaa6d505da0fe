/*
 * Sorts each dial failure kind into whether the dialer may try again: timeouts, failed logins,
 * busy modems, lost carriers, link failures and dropped lines allow a redial, while profile,
 * secrets, permission, device and service problems end it.
 */
#include "platform/dial_up_backend.h"

namespace vantrel {

bool allowsRedial(DialFailureKind kind) {
    switch (kind) {
        case DialFailureKind::ConnectTimeout:
        case DialFailureKind::LoginFailed:
        case DialFailureKind::ModemBusy:
        case DialFailureKind::NoCarrier:
        case DialFailureKind::LinkFailed:
        case DialFailureKind::Dropped:
            return true;
        case DialFailureKind::UnknownProfile:
        case DialFailureKind::SecretsRefused:
        case DialFailureKind::PermissionDenied:
        case DialFailureKind::DeviceRemoved:
        case DialFailureKind::ServiceMissing:
        case DialFailureKind::Other:
            break;
    }
    return false;
}

}  // namespace vantrel
