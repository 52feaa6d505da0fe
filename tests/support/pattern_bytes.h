#pragma once

#include <QByteArray>

namespace vantrel::test {

// Deterministic pseudo-random content: byte i of the stream named by `seed` depends only on
// (seed, i), so a test can compute the bytes of any range of a large file without holding
// the file. Different seeds give unrelated streams.
QByteArray patternBytes(qint64 offset, qint64 length, quint32 seed = 1);

}  // namespace vantrel::test
