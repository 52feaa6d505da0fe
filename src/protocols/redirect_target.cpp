#include "protocols/redirect_target.h"

#include <QUrl>

namespace vantrel {

std::optional<QString> RedirectTarget(const QString& current, const QString& location) {
    const QString trimmed = location.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    // Servers send raw spaces and other bytes that QUrl's strict mode would refuse.
    const QUrl base(current, QUrl::TolerantMode);
    const QUrl target = base.resolved(QUrl(trimmed, QUrl::TolerantMode));
    if (!target.isValid() || target.scheme().isEmpty() || target.host().isEmpty())
        return std::nullopt;
    return target.toString(QUrl::FullyEncoded);
}

}  // namespace vantrel
