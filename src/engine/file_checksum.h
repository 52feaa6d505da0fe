#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <optional>

namespace vantrel {

// A checksum the user expects a finished file to have: "sha-256=HEX", "sha-1=HEX" or
// "md5=HEX" (the algorithm's name in any case, with or without the dash).
struct ExpectedChecksum {
    QCryptographicHash::Algorithm algorithm = QCryptographicHash::Sha256;
    QString name;       // as the user will read it: "sha-256"
    QByteArray digest;  // the bytes the hexadecimal digits give

    // nullopt with the reason when the text names no algorithm of these or its digits are
    // not the digest of one.
    static std::optional<ExpectedChecksum> parse(const QString& text, QString* error);
};

// The digest of the file at `path`, read in pieces (never through a link); nullopt with the
// reason when it cannot be read.
std::optional<QByteArray> FileDigest(const QString& path, QCryptographicHash::Algorithm algorithm,
                                     QString* error);

}  // namespace vantrel
