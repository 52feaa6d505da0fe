#pragma once

#include <QString>
#include <QStringList>

namespace vantrel {

// A crash report as a mail for the user's own mail program. The program never sends it: the
// mail program shows it, and the user sends it or not. What the report window shows is
// exactly what goes into the mail.
struct CrashMail {
    // xdg-email takes the body as one argument, which a command line limits: a longer text
    // is cut there and travels whole as an attachment.
    static constexpr qsizetype kBodyLimit = 32 * 1024;

    QString to;
    QString subject;
    QString text;

    // The text of a report for the mail: without its raw stack unless `withRawStack`, and
    // the program log (its secrets masked) after it only when `withLog`. Both can hold
    // passwords, cookies and tokens, so both are off unless the user ticks them.
    static QString compose(const QString& report, const QString& log, bool withRawStack,
                           bool withLog);
    // `title` + " Exception at 0x..." with the report's address, or + " Exception".
    static QString subjectOf(const QString& report, const QString& title);
    // Whether `to` can be handed to xdg-email as an address and nothing else.
    static bool validAddress(const QString& to);

    bool needsAttachment() const { return text.size() > kBodyLimit; }
    // The arguments of xdg-email, for a program start without a shell; `attachment` is the
    // file holding the whole text when needsAttachment().
    QStringList xdgEmailArguments(const QString& attachment = {}) const;

    // Starts xdg-email (found on the PATH) with the mail, so the user's mail program shows
    // it. False (with the reason) when the address is not one or nothing could be started.
    bool handToMailProgram(QString* error) const;
};

}  // namespace vantrel
