/*
 * Finds an RFC 2289 "otp-md5" challenge in a server's reply and computes the matching one-time
 * password. The count and seed parsed by FindOtpMd5Challenge() feed OtpMd5Password(). That
 * function hashes the lower-cased seed with the secret, applies the folded MD5 count more times,
 * and returns the result as hex.
 */
#include "protocols/otp_md5.h"

#include <QCryptographicHash>

namespace vantrel {

namespace {

// The counts and seeds RFC 2289 allows.
constexpr int kMaxCount = 9999;
constexpr qsizetype kMaxSeed = 16;

// MD5, its two halves folded into 8 bytes by XOR.
QByteArray foldedMd5(const QByteArray& bytes) {
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
    QByteArray folded(8, '\0');
    // Byte i of the result is digest byte i XOR digest byte i + 8.
    for (int i = 0; i < 8; ++i)
        folded[i] = static_cast<char>(digest[i] ^ digest[i + 8]);
    return folded;
}

bool isAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::optional<OtpChallenge> FindOtpMd5Challenge(QByteArrayView reply) {
    const QByteArray lower = reply.toByteArray().toLower();
    const qsizetype at = lower.indexOf(" otp-md5 ");
    if (at < 0) return std::nullopt;
    // The search text has a space on each side of "otp-md5", so the count starts 9 characters
    // after the match.
    qsizetype i = at + 9;
    OtpChallenge challenge;
    qsizetype digits = 0;
    // At most five digits are read. A sixth digit then fails the space test, and any five-digit
    // count above 9999 is rejected.
    while (i < lower.size() && lower[i] >= '0' && lower[i] <= '9' && digits < 5) {
        challenge.count = challenge.count * 10 + (lower[i] - '0');
        ++i;
        ++digits;
    }
    if (digits == 0 || challenge.count > kMaxCount || i >= lower.size() || lower[i] != ' ')
        return std::nullopt;
    ++i;
    // The seed is taken from the reply as given, not lower-cased, at the same index, since
    // toLower() keeps the length. At most 17 characters are read, so an over-long seed is detected
    // and rejected. For " otp-md5 499 ke1234 ", count is 499 and seed is "ke1234".
    while (i < reply.size() && isAlnum(reply[i]) && challenge.seed.size() <= kMaxSeed)
        challenge.seed += reply[i++];
    if (challenge.seed.isEmpty() || challenge.seed.size() > kMaxSeed) return std::nullopt;
    return challenge;
}

QByteArray OtpMd5Password(const OtpChallenge& challenge, const QByteArray& secret) {
    QByteArray key = foldedMd5(challenge.seed.toLower() + secret);
    // A count of 0 gives the hash of seed plus secret, folded once.
    for (int i = 0; i < challenge.count; ++i)
        key = foldedMd5(key);
    return key.toHex();
}

}  // namespace vantrel
