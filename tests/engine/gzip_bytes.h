#pragma once

#include <QByteArray>

namespace vantrel::test {

// `data` as one gzip member, the way a server sends a compressed body.
QByteArray gzipBytes(const QByteArray& data);

}  // namespace vantrel::test
