/*
 * Builds the status bar panels, the tray hint and the tool bar hints from plain counts and table
 * messages. The helper filled puts a number into a message's placeholder.
 */
#include "shell/status_texts.h"

#include <QLocale>
#include <QStringList>

#include "common/display_formats.h"
#include "common/message_table.h"
#include "shell/identity.h"

namespace vantrel::StatusTexts {

namespace {

QString filled(int message, int number) {
    return MessageFill(message).s(QString::number(number)).text();
}

}  // namespace

Panels panels(int shownRows, const QString& category, int notInTrash, int running, int eligible) {
    Panels panels;
    // Without a category, only the projects panel is set and total stays empty. With category
    // "Music" and 12 rows, projects reads "Music: 12" and total shows the jobs not in the Trash
    // Can.
    if (category.isEmpty()) {
        panels.projects = filled(302, shownRows);
    } else {
        panels.projects = category + QStringLiteral(": ") + QString::number(shownRows);
        panels.total = filled(303, notInTrash);
    }
    panels.started = filled(304, running);
    panels.toBeStarted = filled(310, eligible);
    return panels;
}

QString trayHint(const QString& speedLabel, qint64 bytesPerSecond, int running, int eligible,
                 int completed, int maxLength) {
    const QStringList lines{
        speedLabel + QLatin1Char(' ') + DisplayFormats::ShortSize(bytesPerSecond).trimmed(),
        filled(304, running), filled(310, eligible), filled(367, completed),
        Identity::productName()};
    QString hint;
    for (const QString& line : lines) {
        // Lines are added whole, in order. The first line that would push the text past maxLength
        // ends the loop, so every later line is dropped even if it is shorter. If the first line
        // alone is too long, the hint is empty.
        const QString longer = hint.isEmpty() ? line : hint + QLatin1Char('\n') + line;
        if (longer.size() > maxLength) break;
        hint = longer;
    }
    return hint;
}

QString speedLimitHint(qint64 bytesPerSecond) {
    // No limit: no figure.
    if (bytesPerSecond <= 0) return Msg(95) + QStringLiteral(" -");
    // Bytes are shown as KiB with one decimal in the default locale; for example, 1536 bytes gives
    // "1.5".
    return Msg(95) + QLatin1Char(' ') + QLocale().toString(bytesPerSecond / 1024.0, 'f', 1) +
           QLatin1Char(' ') + Msg(97);
}

QString increaseHint(bool queueMode) {
    return Msg(queueMode ? 102 : 104);
}

QString decreaseHint(bool queueMode) {
    return Msg(queueMode ? 103 : 105);
}

}  // namespace vantrel::StatusTexts
