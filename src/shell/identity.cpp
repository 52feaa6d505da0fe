/*
 * Builds the product's name, caption and version strings from the version constants.
 */
#include "shell/identity.h"

#include "common/version.h"

namespace vantrel::Identity {

namespace {

// " 0.1": a blank, major "." minor.
QString shortVersion() {
    return QStringLiteral(" %1.%2").arg(version::kMajor).arg(version::kMinor);
}

QString withComments(const QString& text) {
    const QString comments = QString::fromUtf8(version::kComments);
    // An empty comments constant adds nothing, so no trailing blank is left.
    return comments.isEmpty() ? text : text + QLatin1Char(' ') + comments;
}

}  // namespace

QString productName() {
    return QString::fromUtf8(version::kProductName);
}

QString defaultCaption() {
    // With major 0 and minor 1, the caption is the product name followed by " 0.1".
    return withComments(productName() + shortVersion());
}

QString fullVersion() {
    return QString::fromUtf8(version::kFullVersion);
}

}  // namespace vantrel::Identity
