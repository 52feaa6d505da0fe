/*
 * Default form of askAddAgain: it builds a Yes/No text from a message, the address and the first
 * history entries, then asks through Confirmations, which may answer from a remembered choice.
 */
#include "shell/user_interface.h"

#include <QLocale>

#include "common/message_table.h"
#include "common/ole_date.h"
#include "shell/confirmations.h"

namespace vantrel {

namespace {

// More would not fit a message box; the details of the confirmation box list them all.
constexpr int kListedEntries = 10;

}  // namespace

void UserInterface::askAddAgain(const QString& address, const QList<THistoryRecord>& entries,
                                std::function<void(HistoryAnswer)> answer) {
    QString text = withLineBreaks(Msg(200)) + QStringLiteral("\n\n") + address;
    const QLocale locale = QLocale::system();
    // Each line shows an entry's date, converted from its OLE form into the system locale's short
    // format, followed by its path. Entries past the tenth are not listed.
    for (qsizetype i = 0; i < entries.size() && i < kListedEntries; ++i) {
        const THistoryRecord& entry = entries.at(i);
        text += QStringLiteral("\n") +
                locale.toString(dateTimeFromOle(entry.Date), QLocale::ShortFormat) +
                QStringLiteral("  ") + entry.path();
    }
    Confirmations(this).ask({.text = text, .item = kAddExistsInHistory},
                            [answer = std::move(answer)](bool yes) {
                                answer(yes ? HistoryAnswer::kAdd : HistoryAnswer::kDrop);
                            });
}

}  // namespace vantrel
