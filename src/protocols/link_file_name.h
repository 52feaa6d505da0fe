#pragma once

#include <QString>

namespace vantrel {

// The file name proposed for a link, from the address text alone: the last component of its
// path, without query and fragment; the host name when the address names no file but has a
// dot ("www.example.com"); "download.dat" for an address that has nested "//" and no name.
// With `decode` the escapes of the address are decoded first. The result is either empty
// (the address yields no name) or one safe name (see safeFileName); ":" is written "_3A".
QString LinkFileName(const QString& address, bool decode);

}  // namespace vantrel
