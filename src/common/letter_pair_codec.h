#pragma once

#include <QByteArray>
#include <QString>

namespace vantrel {

// The older files' way of hiding a secret: every byte becomes two letters, "A" plus its low
// four bits, then "A" plus its high four bits. It hides nothing; it is read so that values
// written by older versions can be moved into the secret store, and written only where a
// file format demands it.
QString encodeLetterPairs(const QByteArray& bytes);
// Stops at the first pair that is not two letters from "A" to "P".
QByteArray decodeLetterPairs(QStringView text);

}  // namespace vantrel
