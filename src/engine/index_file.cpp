/*
 * Keeps an index as "[Section]Key=Value" lines, split into the FILE section's lines and all the
 * others. Each group has a hash from case-folded section and key to the first line that names
 * them. Loading goes through appendLine, which drops stored check lines and respells the FILE
 * section, and then through Group::add, which records the first line of each key. Writing goes
 * through setLine, which edits that line in place or appends a new one. EmbeddedText adds a CRC-32
 * check line that LoadEmbedded verifies before it accepts an embedded text.
 */
#include "engine/index_file.h"

#include <zlib.h>

#include <QSet>
#include <cmath>

#include "common/ole_date.h"
#include "common/text_decoding.h"
#include "platform/system_io.h"

namespace vantrel {

namespace {

// Also the prefix of the lines that appendLine drops.
constexpr QByteArrayView kCheckLine = "[FILE]Check=";

// Zero bytes end the text of an embedded index; any inside it are damage.
QString decodeText(QByteArrayView bytes) {
    return decodeUtf8OrLatin1(bytes).remove(QChar(0));
}

// The lines of a text, at CR LF, lone LF or lone CR; empty lines are dropped.
QList<QStringView> splitLines(QStringView text) {
    QList<QStringView> lines;
    qsizetype start = 0;
    // The loop runs one past the end so that the last line is flushed. A CR LF pair yields an
    // empty span between its two characters, which is dropped: "a\r\nb" gives "a" and "b".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != u'\n') continue;
        if (i > start) lines << text.mid(start, i - start);
        start = i + 1;
    }
    return lines;
}

// The section of a line "[Section]Key=Value"; empty when the line has no section.
QStringView sectionOf(QStringView line) {
    if (!line.startsWith(u'[')) return {};
    const qsizetype close = line.indexOf(u']');
    // Everything between '[' and the first ']': "[FILE]Size=1" gives "FILE", and a '[' with no ']'
    // gives no section.
    return close < 0 ? QStringView() : line.mid(1, close - 1);
}

// Where the value of a line "[Section]Key=Value" begins, or -1 when the line has no key.
qsizetype valueStart(QStringView line) {
    const qsizetype close = line.startsWith(u'[') ? line.indexOf(u']') : -1;
    // The '=' is looked for only after the ']', so an '=' inside a section name is not taken. In
    // "[FILE]Size=1" it sits at 10, so the value starts at 11.
    const qsizetype equals = close < 0 ? -1 : line.indexOf(u'=', close + 1);
    return equals < 0 ? -1 : equals + 1;
}

bool isFileSection(QStringView section) {
    return section.compare(TIndFile::kFileSection, Qt::CaseInsensitive) == 0;
}

QString lookupKey(QStringView section, QStringView key) {
    // A ']' joins the folded parts, as in "file]size". A section read by sectionOf ends at its
    // first ']', so two different pairs never share a lookup key.
    return section.toString().toCaseFolded() + u']' + key.toString().toCaseFolded();
}

quint32 crcOf(QByteArrayView bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most 4 GiB per call; an index text is far below that.
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size()));
    return quint32(crc);
}

QByteArray checkValue(QByteArrayView body) {
    // Eight upper-case hex digits, zero-padded: a CRC of 0xABC gives "00000ABC".
    return QByteArray::number(crcOf(body), 16).rightJustified(8, '0').toUpper();
}

// Where the check line starts in an embedded text, or -1.
qsizetype checkLineStart(QByteArrayView bytes) {
    for (qsizetype from = 0;;) {
        const qsizetype at = bytes.indexOf(kCheckLine, from);
        // Only an occurrence at the very start, or right after a CR or LF, is the check line, so
        // the same characters inside a value are skipped. When none is found, indexOf's -1 is
        // returned.
        if (at <= 0 || bytes[at - 1] == '\n' || bytes[at - 1] == '\r') return at;
        from = at + 1;
    }
}

QString sanitized(QStringView value) {
    QString text = value.toString();
    // Line breaks and zero bytes are dropped so that a value can never split its line or end an
    // embedded text early.
    text.remove(u'\r');
    text.remove(u'\n');
    text.remove(QChar(0));
    return text;
}

}  // namespace

void TIndFile::Group::add(QString line) {
    const QStringView section = sectionOf(line);
    const qsizetype value = valueStart(line);
    if (value >= 0) {
        // The key lies between ']' and '='. In "[FILE]Size=1", a section length of 4 and a value
        // start of 11 give the span from 6 with length 4, which is "Size".
        const QStringView key =
            QStringView(line).mid(section.size() + 2, value - section.size() - 3);
        const QString lookup = lookupKey(section, key);
        // Only the first line for a section and key is recorded; later duplicates stay in the text
        // but are never read.
        if (!firstLine.contains(lookup)) firstLine.insert(lookup, lines.size());
    }
    // Lines without a key are kept too, so Text reproduces them.
    lines.append(std::move(line));
}

void TIndFile::clear() {
    file_ = {};
    other_ = {};
    sectionCount_ = 0;
}

bool TIndFile::LoadFile(const QString& path, QString* error) {
    // Reading is bounded by kMaxTextBytes. `error` must not be null, because both failure paths
    // write to it.
    const BoundedFile file = readFileBounded(path, kMaxTextBytes);
    if (file.status == BoundedFile::Status::kTooLarge) {
        *error = QStringLiteral("The index file is too large.");
        return false;
    }
    if (file.status != BoundedFile::Status::kRead) {
        *error = file.error;
        return false;
    }
    LoadSectionedText(file.contents);
    return true;
}

void TIndFile::LoadSectionedText(QByteArrayView bytes) {
    clear();
    const QString text = decodeText(bytes);
    QSet<QString> sections;
    QString section;
    bool inSection = false;
    for (const QStringView raw : splitLines(text)) {
        const QStringView line = raw.trimmed();
        // Lines are trimmed, and blank lines and ';' comments are skipped.
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.startsWith(u'[') && line.contains(u']')) {
            section = sectionOf(line).trimmed().toString();
            // Each section is counted once, without regard to case, even when it holds no keys.
            sections.insert(section.toCaseFolded());
            inSection = true;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Key lines before the first section, and lines without '=', are dropped.
        if (!inSection || equals < 0) continue;
        // Each kept line is rebuilt with its key and value trimmed. For example, "size = 10" under
        // [file] becomes "[file]size=10", and appendLine then respells the section.
        appendLine(u'[' + section + u']' + line.left(equals).trimmed().toString() + u'=' +
                   line.mid(equals + 1).trimmed().toString());
    }
    sectionCount_ = int(sections.size());
}

bool TIndFile::LoadEmbedded(QByteArrayView bytes, QString* error) {
    clear();
    // The prefix test is case-sensitive, matching the spelling that EmbeddedText always writes.
    if (!bytes.startsWith(QByteArrayView("[FILE]"))) {
        *error = QStringLiteral("The index does not begin with its FILE section.");
        return false;
    }
    QByteArrayView body = bytes;
    const qsizetype check = checkLineStart(bytes);
    if (check >= 0) {
        body = bytes.first(check);
        const QByteArrayView rest = bytes.sliced(check + kCheckLine.size());
        // The stored digits are compared without regard to case. They must be followed by a line
        // end or by the end of the bytes, so a value with extra characters is refused.
        if (rest.size() < 8 || rest.first(8).toByteArray().toUpper() != checkValue(body) ||
            (rest.size() > 8 && rest[8] != '\r' && rest[8] != '\n')) {
            *error = QStringLiteral("The index is damaged: its check value does not match.");
            return false;
        }
    }
    // Lines of an embedded text are taken as they are, with no trimming and no skipping of ';'
    // lines.
    const QString text = decodeText(body);
    for (const QStringView line : splitLines(text))
        appendLine(line.toString());
    return true;
}

void TIndFile::appendLine(QString line) {
    // Check lines are dropped wherever they appear and in any case, so the only check line is the
    // one that EmbeddedText computes.
    if (line.startsWith(QLatin1StringView(kCheckLine.data(), kCheckLine.size()),
                        Qt::CaseInsensitive))
        return;
    if (!isFileSection(sectionOf(line))) {
        other_.add(std::move(line));
        return;
    }
    // One spelling of the FILE section, so that every index text begins with "[FILE]".
    line.replace(1, kFileSection.size(), kFileSection.toString());
    file_.add(std::move(line));
}

const QString* TIndFile::find(QStringView section, QStringView key) const {
    const Group& group = isFileSection(section) ? file_ : other_;
    // A pair that is not known gives -1, and so nullptr.
    const qsizetype at = group.firstLine.value(lookupKey(section, key), -1);
    return at < 0 ? nullptr : &group.lines[at];
}

bool TIndFile::HasKey(QStringView section, QStringView key) const {
    return find(section, key) != nullptr;
}

QString TIndFile::ReadText(QStringView section, QStringView key,
                           const QString& defaultValue) const {
    const QString* line = find(section, key);
    // The value is everything after the first '=' past the ']', untrimmed.
    return line ? line->mid(valueStart(*line)) : defaultValue;
}

qint64 TIndFile::ReadNumber(QStringView section, QStringView key, qint64 defaultValue) const {
    bool ok = false;
    // Only a whole base-10 number counts; an empty or partly numeric value gives the default.
    const qint64 value = ReadText(section, key).trimmed().toLongLong(&ok, 10);
    return ok ? value : defaultValue;
}

bool TIndFile::ReadFlag(QStringView section, QStringView key, bool defaultValue) const {
    const QString value = ReadText(section, key).trimmed();
    // Only exactly "1" or "0" after trimming count; "true" or "2" give the default.
    if (value == u"1") return true;
    if (value == u"0") return false;
    return defaultValue;
}

double TIndFile::ReadDate(QStringView section, QStringView key, double defaultValue) const {
    const std::optional<double> value = decodeOleHex(ReadText(section, key).trimmed());
    // A decoded value that is not finite, such as NaN, also gives the default.
    return value && std::isfinite(*value) ? *value : defaultValue;
}

void TIndFile::setLine(QStringView section, QStringView key, QStringView value) {
    Q_ASSERT(!section.contains(u']') && !key.contains(u'='));
    const bool fileSection = isFileSection(section);
    // The check line is made when the text is embedded, never stored.
    const bool reserved = fileSection && key.compare(u"Check", Qt::CaseInsensitive) == 0;
    // Writing Check asserts in debug builds and is ignored otherwise.
    Q_ASSERT(!reserved);
    if (reserved) return;
    Group& group = fileSection ? file_ : other_;
    const qsizetype at = group.firstLine.value(lookupKey(section, key), -1);
    if (at >= 0) {
        // The line keeps its spelling of section and key.
        QString& line = group.lines[at];
        // Only the value is replaced, so the line keeps its place in the text.
        line.truncate(valueStart(line));
        line += sanitized(value);
        return;
    }
    // A new pair is appended to its group, and a new FILE line is always spelled "FILE".
    group.add(u'[' + (fileSection ? kFileSection : section).toString() + u']' + key.toString() +
              u'=' + sanitized(value));
}

void TIndFile::WriteText(QStringView section, QStringView key, QStringView value) {
    setLine(section, key, value);
}

void TIndFile::WriteNumber(QStringView section, QStringView key, qint64 value) {
    setLine(section, key, QString::number(value));
}

void TIndFile::WriteFlag(QStringView section, QStringView key, bool value) {
    setLine(section, key, value ? u"1" : u"0");
}

void TIndFile::WriteDate(QStringView section, QStringView key, double value) {
    setLine(section, key, encodeOleHex(value));
}

QString TIndFile::Text() const {
    return Lines().join(u"\r\n");
}

QByteArray TIndFile::EmbeddedText() const {
    QByteArray text = Text().toUtf8();
    // The CRC covers the trailing CR LF as well, which is exactly the bytes that LoadEmbedded
    // finds before the check line. An empty index gets no line break, which leaves the check line
    // alone at offset 0; LoadEmbedded accepts that too.
    if (!text.isEmpty()) text += "\r\n";
    return text + kCheckLine.toByteArray() + checkValue(text);
}

}  // namespace vantrel
