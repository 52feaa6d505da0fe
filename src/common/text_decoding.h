#pragma once

#include <QByteArrayView>
#include <QString>

namespace vantrel {

// Text stored by this program is UTF-8; older versions stored the system's single-byte code
// page, of which Latin-1 keeps at least the letters of Western languages. A leading byte-order
// mark is dropped.
QString decodeUtf8OrLatin1(QByteArrayView bytes);

}  // namespace vantrel
