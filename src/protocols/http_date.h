#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <optional>

namespace vantrel {

// A date of HTTP (RFC 9110, 5.6.7) in any of its three forms, as UTC:
//   IMF-fixdate  "Sun, 06 Nov 1994 08:49:37 GMT"
//   RFC 850      "Sunday, 06-Nov-94 08:49:37 GMT" (a two-digit year more than 50 years
//                ahead of now is taken from the past century)
//   asctime      "Sun Nov  6 08:49:37 1994"
// The weekday is not checked against the date, as recipients are told to do. nullopt when the
// text is none of these or names a date or time that does not exist.
std::optional<QDateTime> parseHttpDate(QByteArrayView text);

}  // namespace vantrel
