#pragma once

#include <QString>

namespace vantrel {

// The short form of a size in the download list, the tray hint and the speed figures: below
// 1000 bytes the number and two blanks; below 1000 KiB the KiB with one decimal and " K";
// otherwise the MiB with two decimals, thousands separated, and " M".
QString ShortSize(qint64 bytes);

}  // namespace vantrel
