#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

namespace vantrel {

// Date-times are stored as day counts since 30 December 1899 in local time, the fraction
// being the time of day; -1 means "none". In text they are the 8 bytes of the double in
// memory order (least significant first), two upper-case hexadecimal digits per byte.

double oleFromDateTime(const QDateTime& time);
QDateTime dateTimeFromOle(double days);
double oleNow();

QString encodeOleHex(double days);
// nullopt unless the text is exactly 16 hexadecimal digits.
std::optional<double> decodeOleHex(QStringView text);

}  // namespace vantrel
