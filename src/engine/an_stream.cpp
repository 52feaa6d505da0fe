/*
 * Writes and reads the record-stream text in memory. Writers append key lines to out_. A reader
 * skips the head in its constructor; ReadObject then gathers one object's lines and hands them to
 * the object's Load, which pulls values through the typed key readers. The collected lines are
 * views into the constant input buffer, so they stay valid while the stream lives, and they are
 * cleared once the object has loaded.
 */
#include "engine/an_stream.h"

#include "common/ole_date.h"
#include "common/text_decoding.h"
#include "engine/line_break_codec.h"
#include "engine/savable.h"
#include "platform/character_classes.h"

namespace vantrel {

namespace {

constexpr QByteArrayView kHeadLine = "Stream 1.2 File";
constexpr QByteArrayView kObjectMarker = "[Object]";

// Blanks are whatever isLegacyBlank counts, not Qt's whitespace.
bool isBlank(char c) {
    return isLegacyBlank(static_cast<unsigned char>(c));
}

QByteArrayView trimmed(QByteArrayView text) {
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// Strips any mix of blanks and '>', so "> > [Object]" becomes "[Object]".
QByteArrayView withoutQuoting(QByteArrayView line) {
    while (!line.isEmpty() && (isBlank(line.front()) || line.front() == '>'))
        line = line.sliced(1);
    return line;
}

// This is a prefix test, so "[OBJECT] 2" counts as an object line too.
bool isObjectLine(QByteArrayView line) {
    return line.size() >= kObjectMarker.size() &&
           line.first(kObjectMarker.size()).compare(kObjectMarker, Qt::CaseInsensitive) == 0;
}

}  // namespace

TAnStream::TAnStream(Mode mode) {
    // kAppend and kRead writers begin empty.
    if (mode != Mode::kCreate) return;
    out_ += kHeadLine;
    out_ += "\r\n";
}

TAnStream::TAnStream(QByteArray text) : in_(std::move(text)) {
    // Text with no object line is read to its end here, and the first ReadObject then returns
    // false.
    while (!Eof())
        if (isObjectLine(withoutQuoting(nextLine()))) break;
}

TAnStream::~TAnStream() = default;

// --- Writing -------------------------------------------------------------------------------

void TAnStream::writeLine(QByteArrayView key, QByteArrayView value) {
    out_ += key;
    out_ += '=';
    out_ += value;
    out_ += "\r\n";
}

void TAnStream::WriteCount(int count) {
    WriteInteger("Count", count);
}

void TAnStream::writeObjectHead(int type) {
    out_ += kObjectMarker;
    out_ += "\r\n";
    WriteInteger("Type", type);
}

void TAnStream::WriteObject(const TClass& object) {
    writeObjectHead(kAnyObjectType);
    object.Save(*this);
}

void TAnStream::WriteInteger(QByteArrayView key, int value) {
    writeLine(key, QByteArray::number(value));
}

void TAnStream::WriteInt64(QByteArrayView key, qint64 value) {
    writeLine(key, QByteArray::number(value));
}

void TAnStream::WriteText(QByteArrayView key, QStringView text) {
    writeLine(key, escapeLineBreaks(text.toString()).toUtf8());
}

void TAnStream::WriteTextIfNotEmpty(QByteArrayView key, QStringView text) {
    if (!text.isEmpty()) WriteText(key, text);
}

void TAnStream::WriteFlag(QByteArrayView key, bool value) {
    writeLine(key, value ? "True" : "False");
}

void TAnStream::WriteDateTime(QByteArrayView key, double value) {
    writeLine(key, encodeOleHex(value).toLatin1());
}

// --- Reading -------------------------------------------------------------------------------

QByteArrayView TAnStream::nextLine() {
    const QByteArrayView rest = QByteArrayView(in_).sliced(pos_);
    qsizetype end = rest.indexOf('\n');
    if (end < 0) end = rest.size();
    pos_ += std::min(end + 1, rest.size());
    QByteArrayView line = rest.first(end);
    if (line.endsWith('\r')) line.chop(1);
    return line;
}

// The object line that ends an object is consumed, so it serves as the start of the next object.
// Lines past kMaxObjectLines are read but not kept; in quoted mode, the kept lines are stored
// without their quoting.
bool TAnStream::readObjectLines(Boundary boundary) {
    lines_.clear();
    objectError_.clear();
    // An object line that ends the text yields no further object.
    if (Eof()) return false;
    while (!Eof()) {
        QByteArrayView line = nextLine();
        if (boundary == Boundary::kQuoted) {
            line = withoutQuoting(line);
            if (isObjectLine(line)) break;
        } else if (line == kObjectMarker) {
            break;
        }
        if (lines_.size() < kMaxObjectLines) lines_.append(line);
    }
    return true;
}

bool TAnStream::loadObject(TClass& object) {
    object.Load(*this);
    lines_.clear();
    return objectError_.isEmpty();
}

bool TAnStream::ReadObject(TClass& object) {
    if (!readObjectLines(Boundary::kQuoted)) return false;
    // True is returned even when the object refused its record; callers check ObjectError.
    loadObject(object);
    return true;
}

std::optional<QByteArrayView> TAnStream::value(QByteArrayView key) const {
    for (const QByteArrayView line : lines_) {
        // The line must be longer than the key and have '=' right after it, so the key "Type" does
        // not match "Types=1", while "Type=" gives an empty value.
        if (line.size() > key.size() && line.startsWith(key) && line.at(key.size()) == '=')
            return line.sliced(key.size() + 1);
    }
    return std::nullopt;
}

bool TAnStream::Has(QByteArrayView key) const {
    return value(key).has_value();
}

int TAnStream::ReadInteger(QByteArrayView key, int absent) const {
    // A value that is present but unreadable reads as 0, not as `absent`.
    if (!Has(key)) return absent;
    return ReadIntegerStrict(key).value_or(0);
}

std::optional<int> TAnStream::ReadIntegerStrict(QByteArrayView key) const {
    const auto text = value(key);
    if (!text) return std::nullopt;
    bool ok = false;
    const int number = trimmed(*text).toByteArray().toInt(&ok, 10);
    return ok ? std::optional(number) : std::nullopt;
}

qint64 TAnStream::ReadInt64(QByteArrayView key, qint64 absent) const {
    const auto text = value(key);
    if (!text) return absent;
    bool ok = false;
    const qint64 number = trimmed(*text).toByteArray().toLongLong(&ok, 10);
    // Likewise, a present value that is not a decimal number reads as 0.
    return ok ? number : 0;
}

bool TAnStream::ReadFlag(QByteArrayView key, bool absent) const {
    const auto text = value(key);
    // The comparison is case-sensitive, so "true" reads as false.
    return text ? trimmed(*text) == "True" : absent;
}

QString TAnStream::ReadRawText(QByteArrayView key) const {
    const auto text = value(key);
    return text ? decodeUtf8OrLatin1(*text) : QString();
}

QString TAnStream::ReadText(QByteArrayView key, const QString& absent) const {
    const auto text = value(key);
    if (!text) return absent;
    return unescapeLineBreaks(decodeUtf8OrLatin1(*text));
}

double TAnStream::ReadDateTime(QByteArrayView key, double absent, double unreadable) const {
    const auto text = value(key);
    if (!text) return absent;
    // The hexadecimal text is ASCII, so reading it as Latin-1 loses nothing.
    return decodeOleHex(QString::fromLatin1(*text)).value_or(unreadable);
}

}  // namespace vantrel
