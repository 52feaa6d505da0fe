/*
 * Turns a crash report into a mail and hands it to xdg-email. compose cuts the handler's report at
 * the raw-stack heading and appends the masked log, and subjectOf reads the report's Address line.
 * handToMailProgram checks the address with validAddress, writes the whole text to a private file
 * when it is too long for the body, and starts xdg-email with the arguments built by
 * xdgEmailArguments.
 */
#include "report/crash_mail.h"

#include <QProcess>
#include <QRegularExpression>

#include "platform/atomic_file.h"
#include "platform/user_folders.h"
#include "protocols/http_request.h"
#include "report/crash_handler.h"

namespace vantrel {

namespace {

// The program log with its secrets masked: request and response headers (after the time a
// log line starts with, or on lines of their own) and the passwords inside addresses.
QString maskedLog(QString log) {
    // Example: "10:02:03: Cookie: id=7" becomes "10:02:03: Cookie: ***", and "Authorization: Basic
    // x" becomes "Authorization: ***"; the lazy prefix stops at the first ": " before a header
    // name.
    static const QRegularExpression header(
        QStringLiteral("^((?:[^\\n]*?: )?(?:Authorization|Proxy-Authorization|Cookie|Set-Cookie)"
                       "\\s*:).*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    log.replace(header, QStringLiteral("\\1 ***"));
    return maskAddressPasswords(std::move(log));
}

}  // namespace

QString CrashMail::compose(const QString& report, const QString& log, bool withRawStack,
                           bool withLog) {
    QString text = report;
    if (!withRawStack) {
        // Searching after a newline finds the heading only at a line start; truncating just past
        // that newline keeps the line before it whole.
        const qsizetype stack =
            text.indexOf(QLatin1Char('\n') + QLatin1String(CrashHandler::kRawStackHeading));
        if (stack >= 0) text.truncate(stack + 1);
    }
    if (withLog && !log.isEmpty()) {
        if (!text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
        text += QStringLiteral("(Log attached)\n") + maskedLog(log);
    }
    return text;
}

QString CrashMail::subjectOf(const QString& report, const QString& title) {
    // Matches the "Address: 0x..." line that writeReport puts in the report.
    static const QRegularExpression address(QStringLiteral("^Address: (0x[0-9a-fA-F]+)$"),
                                            QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = address.match(report);
    return match.hasMatch() ? title + QStringLiteral(" Exception at ") + match.captured(1)
                            : title + QStringLiteral(" Exception");
}

bool CrashMail::validAddress(const QString& to) {
    // One "@" with text on each side, with no blanks, quotes, angle brackets, commas, semicolons
    // or colons, and no leading "-", so xdg-email cannot take it as an option or a second address.
    // Example: "a@b" passes; "-a@b" and "a@b,c@d" do not.
    static const QRegularExpression plain(
        QStringLiteral("^[^\\s@:,;<>\"'-][^\\s@:,;<>\"']*@[^\\s@:,;<>\"']+$"));
    return plain.match(to).hasMatch();
}

QStringList CrashMail::xdgEmailArguments(const QString& attachment) const {
    QString body = text;
    if (needsAttachment()) {
        // Cut at kBodyLimit characters; the note tells the reader the rest is in the attachment.
        body.truncate(kBodyLimit);
        body += QStringLiteral("\n... (cut here: the whole report is attached)\n");
    }
    QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"), subject,
                          QStringLiteral("--body"), body};
    if (needsAttachment() && !attachment.isEmpty())
        arguments << QStringLiteral("--attach") << attachment;
    // The address comes last, after every option.
    arguments << to;
    return arguments;
}

}  // namespace vantrel

namespace vantrel {

bool CrashMail::handToMailProgram(QString* error) const {
    // `error` is written on each failure, so it must point to a string.
    if (!validAddress(to)) {
        *error = to + QStringLiteral(": not a mail address (setting CrashReportMailTo)");
        return false;
    }
    QString attachment;
    if (needsAttachment()) {
        const QString folder = UserFolders::privateRuntimeFolder(error);
        if (folder.isEmpty()) return false;
        // A fixed name, so a later mail writes the same file.
        attachment = folder + QStringLiteral("crash-report.txt");
        if (!writeFileAtomically(attachment, text.toUtf8(), 0600, error)) return false;
    }
    // startDetached runs xdg-email on its own, without a shell, and returns false when it cannot
    // be started.
    if (!QProcess::startDetached(QStringLiteral("xdg-email"), xdgEmailArguments(attachment))) {
        *error = QStringLiteral("xdg-email could not be started");
        return false;
    }
    return true;
}

}  // namespace vantrel
