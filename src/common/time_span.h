#pragma once

#include <QString>

namespace vantrel {

// A duration as the lists show it: "HH:MM:SS", with the whole days and ":" in front when it
// is a day or longer ("1:12:00:00"); each part truncated, never rounded up.
QString formatTimeSpan(qint64 seconds);

}  // namespace vantrel
