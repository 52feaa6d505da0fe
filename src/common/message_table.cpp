/*
 * Holds the numbered user-visible texts and fills in their placeholders. builtIn copies the
 * English array into a MessageTable, and a process-wide Published holder starts with that table.
 * PublishMessages swaps in a whole new table, and Msg reads a message from whatever table is
 * current. MessageFill gathers placeholder values and, in text(), looks up its message only then,
 * so it uses the table current at that moment.
 */
#include "common/message_table.h"

#include "common/published.h"

namespace vantrel {

// The English texts, in number order (default_messages.cpp).
extern const char* const kDefaultMessages[MessageTable::kBuiltInCount];

MessageTable MessageTable::builtIn() {
    MessageTable table;
    table.messages_.reserve(kBuiltInCount);
    // The range-for over an array of known bound visits exactly kBuiltInCount entries, so message
    // n lands at index n.
    for (const char* text : kDefaultMessages)
        table.messages_ << QString::fromUtf8(text);
    return table;
}

QString MessageTable::text(int number) const {
    // A number outside the table returns an empty QString rather than failing, so a missing
    // translation shows nothing.
    return number >= 0 && number < messages_.size() ? messages_.at(number) : QString();
}

// A negative number, or one more than one past the end, is ignored. A language file can therefore
// extend the table only one number at a time, in order.
void MessageTable::replace(int number, const QString& text) {
    if (number >= 0 && number < messages_.size())
        messages_[number] = text;
    else if (number == messages_.size())
        messages_ << text;
}

namespace {

// The table in force; readable from any thread.
Published<MessageTable>& current() {
    // The function-local static is built on first use, so the English table is already in force
    // before any PublishMessages call.
    static Published<MessageTable> table(MessageTable::builtIn());
    return table;
}

enum Placeholder { kS, kS1, kS2, kS3, kD, kT };

}  // namespace

void PublishMessages(MessageTable table) {
    current().store(std::move(table));
}

QString Msg(int number) {
    return current().load()->text(number);
}

QString withLineBreaks(const QString& message) {
    QString text = message;
    return text.replace(QStringLiteral("||"), QStringLiteral("\n"));
}

MessageFill::MessageFill(int number) : number_(number) {}

MessageFill& MessageFill::s(const QString& value) {
    // The comma operator stores the value and then returns *this, so calls can be chained. Setting
    // the same placeholder twice keeps the last value.
    return values_[kS] = value, *this;
}
MessageFill& MessageFill::s1(const QString& value) {
    return values_[kS1] = value, *this;
}
MessageFill& MessageFill::s2(const QString& value) {
    return values_[kS2] = value, *this;
}
MessageFill& MessageFill::s3(const QString& value) {
    return values_[kS3] = value, *this;
}
MessageFill& MessageFill::d(const QString& value) {
    return values_[kD] = value, *this;
}
MessageFill& MessageFill::t(const QString& value) {
    return values_[kT] = value, *this;
}

QString MessageFill::text() const {
    // Line breaks are converted before substitution, so a "||" inside a filled-in value stays as
    // it is.
    const QString message = withLineBreaks(Msg(number_));
    QString out;
    out.reserve(message.size());
    for (qsizetype i = 0; i < message.size(); ++i) {
        const QChar c = message.at(i);
        const QChar next = i + 1 < message.size() ? message.at(i + 1) : QChar();
        int placeholder = -1;
        int length = 2;
        if (c == QLatin1Char('%') && next == QLatin1Char('s')) {
            const QChar digit = i + 2 < message.size() ? message.at(i + 2) : QChar();
            // Only 1 to 3 after "%s" count as digits. "%s4" is read as "%s" followed by a literal
            // "4".
            if (digit >= QLatin1Char('1') && digit <= QLatin1Char('3')) {
                placeholder = kS1 + (digit.unicode() - '1');
                length = 3;
            } else {
                placeholder = kS;
            }
        } else if (c == QLatin1Char('%') && next == QLatin1Char('d')) {
            placeholder = kD;
        } else if (c == QLatin1Char('%') && next == QLatin1Char('t')) {
            placeholder = kT;
        }
        // A placeholder with no value copies just the "%" and carries on with the next character,
        // so "%s" stays visible unchanged. The skip of length - 1, plus the loop's ++i, steps past
        // the whole placeholder, so the inserted value is never scanned again.
        if (placeholder >= 0 && values_[static_cast<size_t>(placeholder)]) {
            out += *values_[static_cast<size_t>(placeholder)];
            i += length - 1;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace vantrel
