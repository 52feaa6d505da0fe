/*
 * Parses a checksum given as ALGORITHM=HEX into an algorithm and digest bytes, and computes a
 * file's digest by reading it in 1 MiB pieces so that the two can be compared.
 */
#include "engine/file_checksum.h"

#include <fcntl.h>

#include <array>
#include <cerrno>
#include <vector>

#include "platform/regular_file.h"
#include "platform/system_io.h"

namespace vantrel {

std::optional<ExpectedChecksum> ExpectedChecksum::parse(const QString& text, QString* error) {
    struct Known {
        const char* name;
        QCryptographicHash::Algorithm algorithm;
    };
    static constexpr std::array<Known, 3> kKnown{{{"sha-256", QCryptographicHash::Sha256},
                                                  {"sha-1", QCryptographicHash::Sha1},
                                                  {"md5", QCryptographicHash::Md5}}};
    // Without '=', eq is -1, so left and mid both take the whole text. The eq < 0 test in the loop
    // then rejects every algorithm, and the final error is returned.
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    const QString name = text.left(eq).trimmed().toLower();
    const QString digits = text.mid(eq + 1).trimmed();
    for (const Known& known : kKnown) {
        const QString canonical = QString::fromLatin1(known.name);
        // The name matches with or without the dash and in any case, so "SHA256" and "sha-256"
        // both select SHA-256.
        if (eq < 0 || (name != canonical && name != QString(canonical).remove(QLatin1Char('-'))))
            continue;
        const QByteArray digest = QByteArray::fromHex(digits.toLatin1());
        const qsizetype expected = QCryptographicHash::hashLength(known.algorithm);
        // fromHex skips characters that are not hex digits. The digest is therefore re-encoded and
        // compared with the lowercased input, which rejects stray characters even when the length
        // happens to fit.
        if (digest.size() != expected || digest.toHex() != digits.toLower().toLatin1()) {
            *error = QStringLiteral("a %1 checksum is %2 hexadecimal digits")
                         .arg(canonical)
                         .arg(2 * expected);
            return std::nullopt;
        }
        return ExpectedChecksum{known.algorithm, canonical, digest};
    }
    *error =
        QStringLiteral("\"%1\" is no checksum of sha-256, sha-1 or md5 (ALGORITHM=HEX)").arg(text);
    return std::nullopt;
}

std::optional<QByteArray> FileDigest(const QString& path, QCryptographicHash::Algorithm algorithm,
                                     QString* error) {
    // The file must already exist. UniqueFd closes the descriptor on every return.
    const RegularFile opened = openRegularFile(path, O_RDONLY, Creation::kExisting);
    const UniqueFd fd(opened.fd);
    if (!fd.valid()) {
        *error = opened.reason;
        return std::nullopt;
    }
    QCryptographicHash hash(algorithm);
    std::vector<char> buffer(1024 * 1024);
    for (;;) {
        const qint64 n = readSome(fd.get(), buffer.data(), qint64(buffer.size()));
        // A read error aborts with errno's text and gives no digest; 0 marks the end of the file.
        if (n < 0) {
            *error = systemErrorText(errno);
            return std::nullopt;
        }
        if (n == 0) break;
        hash.addData(QByteArrayView(buffer.data(), n));
    }
    return hash.result();
}

}  // namespace vantrel
