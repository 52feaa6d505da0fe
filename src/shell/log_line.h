#pragma once

#include <QString>

namespace vantrel {

// One event log line as it travels from a job to the event log: at most 255 characters,
//   1    the code as a character: '0' + code (0 plain, 1 and 2 protocol traffic, 78 stopped by
//        the user, 79 an error)
//   2    '0' + kind in the low seven bits, the high bit set for the direction flag
//   3... the connection's name, ": " and the text
struct LogLine {
    static constexpr int kMaxLength = 255;

    int code = 0;
    int kind = 0;  // 0 connect, 1 progress, 2 disconnect, 3 details, 10 connection status,
                   // 53 progress, 54 summary, -1 the end of a connection
    bool direction = true;
    QString connection;
    QString text;

    // The line as it travels, cut to kMaxLength.
    static QString encode(int code, int kind, int direction, const QString& connection,
                          const QString& text);
    // Name and text are split at the first ":" and trimmed; without one both are empty.
    static LogLine decode(const QString& line);

    // The number at the end of the connection's name (HTTP3: 3); -1 when there is none.
    int connectionNumber() const;
    // "connection: text", as the log keeps and shows it.
    QString shown() const { return connection + QStringLiteral(": ") + text; }
};

}  // namespace vantrel
