/*
 * Parses CR LF name=value text into lines plus a lower-cased index of each name's first line. It
 * rebuilds text or single values from them, and set keeps the index in step. The free functions
 * mask secret values for display and logs, and pack form data into an address behind
 * kPostDataMarker and split it out again.
 */
#include "shell/hand_off_lines.h"

#include <QRegularExpression>

namespace vantrel {

namespace {

const QString kPostDataMarker = QStringLiteral("%PostData%");

}  // namespace

HandOffLines::HandOffLines(const QString& text) {
    // Empty lines are dropped, so a trailing CR LF adds no empty line. Lines without '=' are kept
    // but cannot be found by name.
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        if (line.isEmpty()) continue;
        if (const qsizetype eq = line.indexOf(QLatin1Char('=')); eq >= 0) {
            const QString name = line.left(eq).toLower();
            // Only a name's first line is indexed, so with a repeated name, find and set use the
            // first one.
            if (!firstLine_.contains(name)) firstLine_.insert(name, lines_.size());
        }
        lines_ << line;
    }
}

qsizetype HandOffLines::indexOfName(QStringView name) const {
    return firstLine_.value(name.toString().toLower(), -1);
}

std::optional<QString> HandOffLines::find(QStringView name) const {
    const qsizetype i = indexOfName(name);
    if (i < 0) return std::nullopt;
    const QString& line = lines_.at(i);
    // The value is everything after the first '=', so "URL=a=b" gives "a=b".
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

void HandOffLines::set(QStringView name, const QString& value) {
    // The new line carries `name` as given, so set("URL", v) on a line read as "url=x" also
    // rewrites the name's case.
    const QString line = name.toString() + QLatin1Char('=') + value;
    if (const qsizetype i = indexOfName(name); i >= 0) {
        lines_[i] = line;
    } else {
        firstLine_.insert(name.toString().toLower(), lines_.size());
        lines_ << line;
    }
}

QString HandOffLines::secondStartPayload(const QStringList& arguments) {
    // Missing arguments read as empty, so even an empty list gives all three lines.
    const auto argument = [&](int i) { return i < arguments.size() ? arguments.at(i) : QString(); };
    QString referer = argument(2);
    // For "/OperaAll" the referer gets " arg" plus CR LF for each argument from index 2 on. The
    // payload therefore ends in a line break, and the lines from "Referer=" on carry the links
    // addOperaAll reads.
    if (argument(0) == QLatin1String("/OperaAll")) {
        referer.clear();
        for (qsizetype i = 2; i < arguments.size(); ++i)
            referer += QLatin1Char(' ') + arguments.at(i) + QStringLiteral("\r\n");
    }
    return QStringLiteral("URL=") + argument(0) + QStringLiteral("\r\nComment=") + argument(1) +
           QStringLiteral("\r\nReferer=") + referer;
}

QString MaskedPayload(const QString& text) {
    static const QRegularExpression userInfoPassword(
        QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://[^/:@\\s]*):[^/\\s]*@"));
    // Case-insensitive and multiline, so such a name at the start of any line has the rest of that
    // line replaced.
    static const QRegularExpression secretLine(
        QStringLiteral("^((?:Password|Cookie|CustomHeaders)=)[^\\r\\n]+"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    QString masked = text;
    masked.replace(userInfoPassword, QStringLiteral("\\1:***@"));
    masked.replace(secretLine, QStringLiteral("\\1***"));
    return masked;
}

QString withPostData(const QString& address, const QString& postData) {
    return address + kPostDataMarker + postData;
}

std::pair<QString, QString> splitPostData(const QString& text) {
    // Only the first marker splits, so post data that contains the marker stays whole in the
    // second part.
    const qsizetype marker = text.indexOf(kPostDataMarker);
    if (marker < 0) return {text, QString()};
    return {text.left(marker), text.mid(marker + kPostDataMarker.size())};
}

}  // namespace vantrel
