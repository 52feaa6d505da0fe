/*
 * Formats, parses and compares the texts of a browse list and matches names against masks.
 * shortSize writes a byte count with a K or M suffix. numberOf reads such texts back into numbers
 * so compareTexts can order them by value.
 */
#include "capture/browse_list.h"

#include <QLocale>
#include <QRegularExpression>

namespace vantrel::BrowseList {

QString shortSize(qint64 bytes) {
    // Two spaces pad small counts to the width of the K and M suffixes.
    if (bytes < 1000) return QString::number(bytes) + QStringLiteral("  ");
    if (bytes < 1000 * 1024)
        return QString::number(double(bytes) / 1024, 'f', 1) + QStringLiteral(" K");
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(double(bytes) / 1048576, 'f', 2) + QStringLiteral(" M");
}

double numberOf(QString text) {
    text.remove(u' ');
    text.remove(QChar(0xA0));
    double factor = 1;
    if (text.endsWith(u'%')) text.chop(1);
    if (text.endsWith(u'K', Qt::CaseInsensitive)) {
        factor = 1024;
        text.chop(1);
    } else if (text.endsWith(u'M', Qt::CaseInsensitive)) {
        factor = 1048576;
        text.chop(1);
    }
    bool ok = false;
    double value = text.toDouble(&ok);
    if (!ok) value = QString(text).remove(u',').toDouble(&ok);
    return ok ? value * factor : 0;
}

int compareTexts(const QString& a, const QString& b, bool numeric) {
    if (!numeric) return QString::compare(a, b, Qt::CaseInsensitive);
    const double x = numberOf(a), y = numberOf(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

bool matchesMask(const QString& name, const QString& mask) {
    const QString upperName = name.toUpper();
    for (const QString& rawPart :
         mask.toUpper().split(QRegularExpression(QStringLiteral("[,;]")))) {
        // A part without a wildcard or a dot matches anywhere in the name and is not trimmed, so
        // its spaces must appear in the name too.
        if (rawPart.isEmpty()) continue;
        const bool pattern =
            rawPart.contains(u'*') || rawPart.contains(u'?') || rawPart.contains(u'.');
        if (!pattern) {
            if (upperName.contains(rawPart)) return true;
            continue;
        }
        const QString part = rawPart.trimmed();
        const QRegularExpression expression(QRegularExpression::wildcardToRegularExpression(
            part, QRegularExpression::UnanchoredWildcardConversion));
        // The unanchored conversion wrapped in ^(?:...)$ makes the pattern match the whole
        // uppercased name.
        if (QRegularExpression(QStringLiteral("^(?:") + expression.pattern() + QStringLiteral(")$"))
                .match(upperName)
                .hasMatch())
            return true;
    }
    return false;
}

}  // namespace vantrel::BrowseList
