#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace vantrel {

// One-time passwords of RFC 2289 with MD5: a server that asks "otp-md5 <count> <seed>" gets
// the password derived from the secret instead of the secret itself.
struct OtpChallenge {
    int count = 0;
    QByteArray seed;
};

// The challenge in a server's reply (" otp-md5 499 ke1234 "); nullopt when there is none.
std::optional<OtpChallenge> FindOtpMd5Challenge(QByteArrayView reply);

// The one-time password as 16 lower-case hexadecimal digits.
QByteArray OtpMd5Password(const OtpChallenge& challenge, const QByteArray& secret);

}  // namespace vantrel
