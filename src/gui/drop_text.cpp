/*
 * Works out which kinds a drag offers, which drop effect to show and what text a drop yields.
 * kindsOf is called first, and its bits feed both effectOf and read, so HTML is preferred whenever
 * it is offered beside links or text. read then cuts the text at its first NUL and gives nothing
 * for blank text.
 */
#include "gui/drop_text.h"

#include <QMimeData>
#include <QStringDecoder>
#include <QUrl>

namespace vantrel::DropText {

namespace {

const QString kUriList = QStringLiteral("text/uri-list");
const QString kMozUrl = QStringLiteral("text/x-moz-url");
const QString kHtmlType = QStringLiteral("text/html");
const QString kPlain = QStringLiteral("text/plain");

// Browsers send text/x-moz-url as UTF-16 "address\ntitle"; some send UTF-8.
QString mozUrlAddress(const QByteArray& bytes) {
    QString text;
    // An even byte count of at least two with a zero byte somewhere is read as UTF-16LE, because
    // ASCII characters in UTF-16 carry a zero high byte; anything else is read as UTF-8.
    if (bytes.size() >= 2 && bytes.size() % 2 == 0 && bytes.contains('\0'))
        text = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes);
    else
        text = QString::fromUtf8(bytes);
    // A leading byte-order mark is dropped, and only the first line is kept, which is the address;
    // the title after the newline is discarded.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text.section(QLatin1Char('\n'), 0, 0).trimmed();
}

// A text ends at its first NUL, as the program always read dropped text.
QString upToNul(QString text) {
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0) text.truncate(nul);
    return text;
}

}  // namespace

int kindsOf(const QMimeData& data, bool accepted) {
    if (!accepted) return 0;
    int kinds = 0;
    if (data.hasFormat(kUriList) || data.hasFormat(kMozUrl) || data.hasFormat(kPlain))
        kinds |= kLinkOrText;
    if (data.hasFormat(kHtmlType)) kinds |= kHtml;
    return kinds;
}

Qt::DropAction effectOf(int kinds) {
    if (kinds & kHtml) return Qt::CopyAction;
    if (kinds & kLinkOrText) return Qt::LinkAction;
    return Qt::IgnoreAction;
}

std::optional<QString> read(const QMimeData& data, int kinds) {
    QString text;
    if (kinds & kHtml) {
        text = data.html();
    } else if (kinds & kLinkOrText) {
        if (data.hasFormat(kUriList)) {
            QStringList lines;
            for (const QUrl& url : data.urls())
                if (url.isValid()) lines << url.toString(QUrl::FullyEncoded);
            text = lines.join(QLatin1Char('\n'));
        }
        // Each later source is tried only while the earlier one gave nothing. For example, a
        // uri-list holding only invalid URLs joins to an empty string, so the browser link and
        // then the plain text are read instead.
        if (text.isEmpty() && data.hasFormat(kMozUrl)) text = mozUrlAddress(data.data(kMozUrl));
        if (text.isEmpty()) text = data.text();
    }
    // The cut at the first NUL also applies to HTML, so the blank check that follows sees the
    // shortened text.
    text = upToNul(text);
    if (text.trimmed().isEmpty()) return std::nullopt;
    return text;
}

bool isMailAddress(const QString& text) {
    return text.trimmed().startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive);
}

}  // namespace vantrel::DropText
