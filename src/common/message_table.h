#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace vantrel {

// The numbered texts the user sees. The program carries the English table (377 messages,
// 0 to 376); a language file replaces messages by number. In a message, "||" is a line break
// and "%s", "%s1", "%s2", "%s3", "%d" and "%t" are filled in by the caller (MessageFill).
class MessageTable {
public:
    static constexpr int kBuiltInCount = 377;

    // The built-in English table.
    static MessageTable builtIn();

    // The raw text of message `number`; empty for a number outside the table.
    QString text(int number) const;
    int size() const { return static_cast<int>(messages_.size()); }

    // Replaces message `number`, or appends it when `number` is the table's size.
    void replace(int number, const QString& text);

private:
    QStringList messages_;
};

// Replaces the table in force (at start-up and when the language changes).
void PublishMessages(MessageTable table);

// The raw text of message `number` of the table in force.
QString Msg(int number);

// A message with its fill-ins, ready to show:
//     MessageFill(187).s(fileName).text()
// Each placeholder is replaced once, in a single pass, so a value that itself contains "%s"
// is shown as it is. Placeholders without a value stay as they are; "||" becomes "\n".
class MessageFill {
public:
    explicit MessageFill(int number);

    MessageFill& s(const QString& value);
    MessageFill& s1(const QString& value);
    MessageFill& s2(const QString& value);
    MessageFill& s3(const QString& value);
    MessageFill& d(const QString& value);
    MessageFill& t(const QString& value);

    QString text() const;

private:
    int number_;
    // Indexed by placeholder: %s, %s1, %s2, %s3, %d, %t.
    std::array<std::optional<QString>, 6> values_{};
};

// "||" as a line break.
QString withLineBreaks(const QString& message);

}  // namespace vantrel
