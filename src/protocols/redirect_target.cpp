#include "protocols/redirect_target.h"

#include <QUrl>

#include "protocols/percent_coding.h"

namespace vantrel {

std::optional<QString> RedirectTarget(const QString& current, QByteArrayView location) {
    const QByteArrayView trimmed = location.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    // Raw bytes become escapes of themselves; servers also send raw spaces, which QUrl's
    // strict mode would refuse.
    const QString escaped = percentEncode(trimmed, [](uchar c) { return c <= ' ' || c == 0x7f; });
    const QUrl base(current, QUrl::TolerantMode);
    const QUrl target = base.resolved(QUrl(escaped, QUrl::TolerantMode));
    if (!target.isValid() || target.scheme().isEmpty() || target.host().isEmpty())
        return std::nullopt;
    return target.toString(QUrl::FullyEncoded);
}

}  // namespace vantrel
