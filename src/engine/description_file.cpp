#include "engine/description_file.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <algorithm>

#include "platform/atomic_file.h"
#include "platform/character_classes.h"
#include "platform/system_io.h"

namespace vantrel::DescriptionFile {

namespace {

constexpr qsizetype kNameColumn = 13;
constexpr qsizetype kMaxDescription = 255;

bool fail(QString* error, const QString& reason) {
    if (error) *error = reason;
    return false;
}

QString withoutControls(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text)
        if (!isControlCharacter(c.unicode())) result += c;
    return result;
}

QByteArray nameField(const QString& name) {
    return (name.contains(QLatin1Char(' ')) ? QLatin1Char('"') + name + QLatin1Char('"') : name)
        .toUtf8();
}

// Whether `line` is the line of the file whose name field is `field`: the field followed by
// a blank, so that "a.zip" does not claim the line of "a.zip.bak".
bool isLineOf(QByteArrayView line, QByteArrayView field) {
    if (!line.startsWith(field)) return false;
    if (line.size() == field.size()) return true;
    const char next = line[field.size()];
    return next == ' ' || next == '\t';
}

// The lines of a file, each without its "\n"; a "\r" before it stays, so that untouched lines
// are written back as they were.
QList<QByteArray> splitLines(const QByteArray& contents) {
    QList<QByteArray> lines = contents.split('\n');
    if (lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QByteArrayView withoutCarriageReturn(const QByteArray& line) {
    return line.endsWith('\r') ? QByteArrayView(line).chopped(1) : QByteArrayView(line);
}

// Reads a description file; a missing file reads as empty. `mode` gets its permission bits.
bool readBounded(const QString& path, QByteArray& contents, int& mode, QString* error) {
    BoundedFile file = readFileBounded(path, kMaxBytes);
    switch (file.status) {
        case BoundedFile::Status::kMissing:
            return true;
        case BoundedFile::Status::kTooLarge:
            return fail(error, QStringLiteral("file too large"));
        case BoundedFile::Status::kFailed:
            return fail(error, file.error);
        case BoundedFile::Status::kRead:
            break;
    }
    contents = std::move(file.contents);
    if (file.mode >= 0) mode = file.mode;
    return true;
}

// Writes the file again without the lines of `name`, putting `newLine` (when not empty) in
// place of the first of them or at the end.
bool rewrite(const QString& path, const QString& name, const QByteArray& newLine, QString* error) {
    QByteArray contents;
    int mode = 0644;
    if (!readBounded(path, contents, mode, error)) return false;

    const QList<QByteArray> lines = splitLines(contents);
    const bool crlf = !lines.isEmpty() && lines.first().endsWith('\r');
    const QByteArray lineEnd = crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    const QByteArray field = nameField(name);

    QByteArray result;
    result.reserve(contents.size() + newLine.size() + 2);
    bool placed = newLine.isEmpty();
    for (const QByteArray& l : lines) {
        if (!isLineOf(withoutCarriageReturn(l), field)) {
            result += l + '\n';
        } else if (!placed) {
            result += newLine + lineEnd;
            placed = true;
        }
    }
    if (!placed) result += newLine + lineEnd;

    if (result.isEmpty()) {
        QFile file(path);
        if (!file.exists() || file.remove()) return true;
        return fail(error, file.errorString());
    }
    return writeFileAtomically(path, result, mode, error);
}

bool isDescriptionEnd(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('/') ||
           c == QLatin1Char('\\') || c == QLatin1Char('_');
}

QString trimDescription(const QString& text) {
    const auto first =
        std::find_if(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
    if (first == text.end()) return {};
    qsizetype last = text.size() - 1;
    while (!isDescriptionEnd(text[last]))
        --last;
    const qsizetype begin = first - text.begin();
    return text.mid(begin, last - begin + 1);
}

// The "[" that opens the bracket closed at `close`: brackets inside an address ("[::1]")
// are balanced. -1 when none is.
qsizetype openingBracket(QByteArrayView text, qsizetype close) {
    int depth = 0;
    for (qsizetype i = close; i >= 0; --i) {
        if (text[i] == ']') ++depth;
        if (text[i] == '[' && --depth == 0) return i;
    }
    return -1;
}

}  // namespace

QString publicAddress(const QString& url) {
    QString text = withoutControls(url);
    const qsizetype scheme = text.indexOf(QLatin1String("://"));
    const qsizetype start = scheme >= 0 ? scheme + 3 : 0;
    qsizetype end = start;
    while (end < text.size() && !QStringView(u"/?#\\").contains(text[end]))
        ++end;
    if (end > start) {
        const qsizetype at = text.lastIndexOf(QLatin1Char('@'), end - 1);
        if (at >= start) text.remove(start, at - start + 1);
    }
    return text;
}

QByteArray line(const QString& name, const QString& comment, const QString& url) {
    QString description = withoutControls(comment);
    if (description.size() > kMaxDescription) {
        description.truncate(kMaxDescription);
        if (description.back().isHighSurrogate()) description.chop(1);
    }
    const QByteArray field = nameField(name);
    const qsizetype fieldChars = QString::fromUtf8(field).size();
    QByteArray result = field + QByteArray(std::max<qsizetype>(1, kNameColumn - fieldChars), ' ');
    if (!description.isEmpty()) result += description.toUtf8() + ' ';
    return result + '[' + publicAddress(url).toUtf8() + ']';
}

bool add(const QString& path, const QString& name, const QString& comment, const QString& url,
         QString* error) {
    return rewrite(path, name, line(name, comment, url), error);
}

bool remove(const QString& path, const QString& name, QString* error) {
    return rewrite(path, name, {}, error);
}

std::optional<Entry> parse(QByteArrayView contents, const QString& name) {
    const QByteArray field = nameField(name);
    for (const QByteArray& l : splitLines(contents.toByteArray())) {
        const QByteArrayView bare = withoutCarriageReturn(l);
        if (!isLineOf(bare, field)) continue;
        const QByteArrayView rest = bare.sliced(field.size());
        const qsizetype close = rest.lastIndexOf(']');
        if (close < 0) continue;
        qsizetype open = openingBracket(rest, close);
        if (open < 0) open = rest.indexOf('[');
        if (open < 0 || open > close) continue;
        Entry entry;
        entry.address = QString::fromUtf8(rest.sliced(open + 1, close - open - 1));
        entry.description = trimDescription(QString::fromUtf8(rest.first(open)));
        if (entry.description.isEmpty()) entry.description = entry.address;
        return entry;
    }
    return std::nullopt;
}

std::optional<Entry> read(const QString& filePath) {
    const QFileInfo info(filePath);
    QByteArray contents;
    int mode = 0;
    if (!readBounded(info.absolutePath() + QStringLiteral("/descript.ion"), contents, mode,
                     nullptr))
        return std::nullopt;
    return parse(contents, info.fileName());
}

}  // namespace vantrel::DescriptionFile
