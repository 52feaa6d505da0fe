/*
 * Parses the update server's plain-text answer into build, version and URL. The body is split on
 * any style of line break, each field is looked up by name, and newerThan accepts an answer only
 * with a larger build and both text fields present.
 */
#include "report/update_answer.h"

#include <QRegularExpression>
#include <QStringList>

namespace vantrel {

namespace {

// The value of the first line named `name` (names without regard to case): what follows
// the first "="; nullopt without such a line.
std::optional<QString> valueOf(const QStringList& lines, QLatin1String name) {
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0) continue;
        // Only the name before "=" is trimmed; the value is trimmed later, so "version = 2" yields
        // "2".
        if (QStringView(line).left(equals).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1);
    }
    return std::nullopt;
}

}  // namespace

UpdateAnswer UpdateAnswer::parse(const QByteArray& body) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = QString::fromUtf8(body).split(lineBreak);
    UpdateAnswer answer;
    if (const auto build = valueOf(lines, QLatin1String("Build"))) {
        answer.hasBuild = true;
        QString number = build->trimmed();
        // The value is trimmed, loses a leading dot and is cut at the first blank: " .123 beta"
        // becomes "123".
        if (number.startsWith(QLatin1Char('.'))) number.remove(0, 1);
        const qsizetype blank = number.indexOf(QLatin1Char(' '));
        if (blank >= 0) number.truncate(blank);
        bool ok = false;
        answer.build = number.toInt(&ok);
        // When Build is present but not a number, hasBuild stays true and the build reads as 0,
        // which is never newer than a positive current build.
        if (!ok) answer.build = 0;
    }
    answer.version = valueOf(lines, QLatin1String("Version")).value_or(QString()).trimmed();
    answer.url = valueOf(lines, QLatin1String("URL")).value_or(QString()).trimmed();
    return answer;
}

bool UpdateAnswer::newerThan(int currentBuild) const {
    return currentBuild < build && !version.isEmpty() && !url.isEmpty();
}

}  // namespace vantrel
