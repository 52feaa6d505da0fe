/*
 * Packs an event log line into a string and reads it back. The first two characters carry the code
 * and the kind, with the direction in the high bit of the second, followed by the connection's
 * name, ": " and the text, cut to kMaxLength. decode reverses this, and connectionNumber reads the
 * digits at the end of the name.
 */
#include "shell/log_line.h"

namespace vantrel {

namespace {

constexpr int kDirectionBit = 0x80;

}  // namespace

QString LogLine::encode(int code, int kind, int direction, const QString& connection,
                        const QString& text) {
    QString line;
    line.reserve(std::min<qsizetype>(kMaxLength, 4 + connection.size() + text.size()));
    line += QChar(static_cast<char16_t>(('0' + code) & 0xFF));
    // Kind 53 with direction set gives ('0'+53) & 0x7F = 101, then 101 | 0x80 = 229; kind -1 gives
    // '/' (47).
    line += QChar(static_cast<char16_t>((('0' + kind) & 0x7F) | (direction ? kDirectionBit : 0)));
    line += connection;
    line += QStringLiteral(": ");
    line += text;
    line.truncate(kMaxLength);
    return line;
}

LogLine LogLine::decode(const QString& line) {
    LogLine decoded;
    if (line.size() < 2) return decoded;
    // Reverses encode: 229 gives direction true and kind (229 & 0x7F) - '0' = 53. A line shorter
    // than two characters returns the defaults.
    decoded.code = line.at(0).unicode() - '0';
    const int kindByte = line.at(1).unicode();
    decoded.direction = (kindByte & kDirectionBit) != 0;
    decoded.kind = (kindByte & 0x7F) - '0';
    const QStringView rest = QStringView(line).mid(2);
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        decoded.connection = rest.left(colon).trimmed().toString();
        decoded.text = rest.mid(colon + 1).trimmed().toString();
    }
    return decoded;
}

int LogLine::connectionNumber() const {
    qsizetype digits = connection.size();
    // Digits are counted back from the end: "HTTP3" stops at index 4 and yields 3, while "HTTP"
    // has no trailing digits and returns -1.
    while (digits > 0 && connection.at(digits - 1).isDigit())
        --digits;
    if (digits == connection.size()) return -1;
    bool ok = false;
    const int number = QStringView(connection).mid(digits).toInt(&ok);
    return ok ? number : -1;
}

}  // namespace vantrel
