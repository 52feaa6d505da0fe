#include "engine/content_disposition.h"

#include <QUrl>

#include "common/safe_file_name.h"

namespace vantrel {

namespace {

bool isNameCharacter(QChar c) {
    return c.isLetterOrNumber() || (c.unicode() >= 192 && c.unicode() <= 255);
}

// Leading characters up to the first letter or digit go, and trailing ones back to the last
// letter, digit, "-", "/", "\" or "_": what is left of quotes and blanks.
QString trimmedName(const QString& raw) {
    qsizetype begin = 0;
    while (begin < raw.size() && !isNameCharacter(raw.at(begin)))
        ++begin;
    qsizetype end = raw.size();
    while (end > begin) {
        const QChar c = raw.at(end - 1);
        if (isNameCharacter(c) || c == QLatin1Char('-') || c == QLatin1Char('/') ||
            c == QLatin1Char('\\') || c == QLatin1Char('_'))
            break;
        --end;
    }
    return raw.mid(begin, end - begin);
}

}  // namespace

QString ContentDispositionFileName(const QString& value) {
    QString plain;
    QString extended;
    for (const QString& part : value.split(QLatin1Char(';'))) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const QString name = part.left(eq).trimmed().toLower();
        const QString text = part.mid(eq + 1).trimmed();
        if (name == QLatin1String("filename") && plain.isEmpty()) {
            plain = text;
        } else if (name == QLatin1String("filename*") && extended.isEmpty()) {
            // charset'language'percent-encoded-bytes; only UTF-8 is worth reading.
            const qsizetype quote =
                text.indexOf(QLatin1Char('\''), text.indexOf(QLatin1Char('\'')) + 1);
            if (text.startsWith(QStringLiteral("UTF-8'"), Qt::CaseInsensitive) && quote > 0)
                extended = QUrl::fromPercentEncoding(text.mid(quote + 1).toLatin1());
        }
    }
    const QString proposed = trimmedName(extended.isEmpty() ? plain : extended);
    return proposed.isEmpty() ? QString() : safeFileName(proposed);
}

}  // namespace vantrel
