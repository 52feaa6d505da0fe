#include "shell/hand_off_lines.h"

#include <QRegularExpression>

namespace vantrel {

HandOffLines::HandOffLines(const QString& text) {
    for (const QString& line : text.split(QStringLiteral("\r\n")))
        if (!line.isEmpty()) lines_ << line;
}

std::optional<QString> HandOffLines::find(QStringView name) const {
    for (const QString& line : lines_) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return std::nullopt;
}

void HandOffLines::set(QStringView name, const QString& value) {
    const QString line = name.toString() + QLatin1Char('=') + value;
    for (QString& existing : lines_) {
        const qsizetype eq = existing.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(existing).left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            existing = line;
            return;
        }
    }
    lines_ << line;
}

QString HandOffLines::secondStartPayload(const QStringList& arguments) {
    const auto argument = [&](int i) { return i < arguments.size() ? arguments.at(i) : QString(); };
    QString referer = argument(2);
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
    static const QRegularExpression secretLine(
        QStringLiteral("^((?:Password|Cookie|CustomHeaders)=)[^\\r\\n]+"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    QString masked = text;
    masked.replace(userInfoPassword, QStringLiteral("\\1:***@"));
    masked.replace(secretLine, QStringLiteral("\\1***"));
    return masked;
}

QString packLineBreaks(const QString& text) {
    QString packed = text;
    packed.replace(QLatin1Char('\r'), QChar(0x02));
    packed.replace(QLatin1Char('\n'), QChar(0x01));
    return packed;
}

QString unpackLineBreaks(const QString& text) {
    QString unpacked = text;
    unpacked.replace(QChar(0x02), QLatin1Char('\r'));
    unpacked.replace(QChar(0x01), QLatin1Char('\n'));
    return unpacked;
}

}  // namespace vantrel
