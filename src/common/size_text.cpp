/*
 * Turns a byte count into the short size text, picking the unit from the size and formatting
 * through the default locale.
 */
#include "common/size_text.h"

#include <QLocale>

namespace vantrel {

QString ShortSize(qint64 bytes) {
    const QLocale locale;
    if (bytes < 1000) return QString::number(bytes) + QStringLiteral("  ");
    // 1536 bytes give 1.5 KiB, shown as "1.5 K".
    const double kib = bytes / 1024.0;
    if (kib < 1000) return locale.toString(kib, 'f', 1) + QStringLiteral(" K");
    return locale.toString(bytes / 1048576.0, 'f', 2) + QStringLiteral(" M");
}

}  // namespace vantrel
