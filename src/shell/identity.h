#pragma once

#include <QString>

namespace vantrel::Identity {

QString productName();     // "Vantrel"
QString defaultCaption();  // product name + short version [+ blank + comments]

QString fullVersion();  // "0.1.0"

}  // namespace vantrel::Identity
