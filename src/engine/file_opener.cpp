/*
 * Decides how a finished download is opened, and starts it. BuildOpenCommand splits the user's
 * command line into a program and its arguments, with the path put in place. open() either hands
 * the path to the default-application callback, or starts the user's program detached. Before the
 * callback, RiskyToOpen screens the path, and a runnable file goes to the show-in-folder callback
 * instead.
 */
#include "engine/file_opener.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>

#include "common/program_log.h"

namespace vantrel {

namespace {

// Matched as a plain substring, so an argument "--file=%1" becomes "--file=" followed by the path.
const QString kPlaceholder = QStringLiteral("%1");

// Types a desktop opener would run rather than show; the shared MIME database files scripts
// under application/x-executable, so its descendants are caught by the first entry.
constexpr const char* kRunnableTypes[] = {
    "application/x-executable",
    "application/x-sharedlib",
    "application/x-shellscript",
    "application/x-desktop",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/x-msi",
    "application/vnd.microsoft.portable-executable",
    "application/x-ms-shortcut",
    "application/x-java-archive",
    "application/vnd.appimage",
    "application/x-appimage",
    "application/x-deb",
    "application/vnd.debian.binary-package",
    "application/x-rpm",
    "application/x-bat",
    "application/x-perl",
    "text/x-python",
    "text/x-python3",
    "application/x-ruby",
    "application/javascript",
    "text/javascript",
    "application/x-flatpak",
    "application/vnd.flatpak.ref",
    "application/x-sh",
    "application/x-csh",
    "text/x-script",
    "application/x-executable-script",
};

}  // namespace

bool RiskyToOpen(const QString& path) {
    const QFileInfo info(path);
    // An executable regular file counts as risky whatever its type.
    if (info.isFile() && info.isExecutable()) return true;
    const QMimeDatabase database;
    // The type is looked up once by extension alone and once by the default match, which also
    // looks at the content. A hit on a runnable type, or on a type derived from one, in either
    // lookup is enough.
    for (const QMimeType& type : {database.mimeTypeForFile(path, QMimeDatabase::MatchExtension),
                                  database.mimeTypeForFile(path)}) {
        for (const char* runnable : kRunnableTypes)
            if (type.inherits(QString::fromLatin1(runnable))) return true;
    }
    return false;
}

OpenCommand BuildOpenCommand(const QString& commandLine, const QString& path) {
    QStringList words = QProcess::splitCommand(commandLine);
    // Example: "" and "%1" both mean the default application. "viewer --page 1" gives the program
    // viewer with the arguments --page, 1 and the path.
    if (words.isEmpty() || (words.size() == 1 && words.first() == kPlaceholder))
        return OpenCommand{true, {}, {}};

    OpenCommand result;
    // The first word is taken as the program before any substitution, so a "%1" in it stays as it
    // is.
    result.program = words.takeFirst();
    bool placed = false;
    for (QString& word : words) {
        if (!word.contains(kPlaceholder)) continue;
        word.replace(kPlaceholder, path);
        placed = true;
    }
    if (!placed) words.append(path);
    result.arguments = std::move(words);
    return result;
}

FileOpener::FileOpener(DefaultApplication defaultApplication, ShowInFolder showInFolder)
    : defaultApplication_(std::move(defaultApplication)), showInFolder_(std::move(showInFolder)) {}

bool FileOpener::open(const QString& commandLine, const QString& path, QString* error) const {
    WriteProgramLog(QStringLiteral("Command line = ") + commandLine.trimmed());
    const OpenCommand command = BuildOpenCommand(commandLine, path);
    // This branch returns true even when the callback is absent or fails; its result is only
    // logged.
    if (command.useDefaultApplication) {
        if (RiskyToOpen(path)) {
            WriteProgramLog(QStringLiteral("Shown in its folder, not run: \"") + path +
                            QLatin1Char('"'));
            if (showInFolder_) showInFolder_(path);
            return true;
        }
        WriteProgramLog(QStringLiteral("Default application for \"") + path + QLatin1Char('"'));
        const bool opened = defaultApplication_ && defaultApplication_(path);
        WriteProgramLog(QStringLiteral("OpenFile result = ") + QString::number(opened));
        return true;
    }
    WriteProgramLog(QStringLiteral("Arguments = ") + command.arguments.join(QLatin1Char(' ')));
    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    // The program runs in the file's folder with no standard input, and startDetached lets it
    // outlive this process.
    process.setWorkingDirectory(QFileInfo(path).absolutePath());
    process.setStandardInputFile(QProcess::nullDevice());
    const bool started = process.startDetached();
    WriteProgramLog(QStringLiteral("OpenFile result = ") + QString::number(started));
    // The error text, with the program and its arguments, is built only when the start failed and
    // the caller asked for it.
    if (!started && error) {
        *error = process.errorString() + QStringLiteral("\nCommand line: ") + command.program +
                 QStringLiteral("\nParameters: ") + command.arguments.join(QLatin1Char(' '));
    }
    return started;
}

}  // namespace vantrel
