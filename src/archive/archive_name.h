#pragma once

#include <QByteArrayView>
#include <QString>

namespace vantrel {

// Entry names of archives as text to show. Nothing here makes a name safe to use as a path:
// names are only ever displayed.
namespace ArchiveName {

// A name in the DOS "OEM" code page (437), which both formats assume when nothing else is said.
QString fromOem(QByteArrayView name);

// A ZIP name: UTF-8 when the entry's flag bit 11 says so; else the Info-ZIP Unicode path field
// of `extra` (0x7075) when its CRC matches the stored name; else the OEM code page.
QString fromZip(QByteArrayView name, QByteArrayView extra, bool utf8Flag);

// A RAR file header's name field. With the Unicode flag it is either UTF-8 (no zero byte) or
// the OEM name, a zero byte and RAR's compact UTF-16 encoding of the same name; a damaged
// encoding falls back to the OEM name.
QString fromRar(QByteArrayView field, bool unicodeFlag);

}  // namespace ArchiveName

}  // namespace vantrel
