#include "engine/file_opener.h"

#include <QFileInfo>
#include <QProcess>

#include "common/program_log.h"

namespace vantrel {

namespace {

const QString kPlaceholder = QStringLiteral("%1");

}  // namespace

OpenCommand BuildOpenCommand(const QString& commandLine, const QString& path) {
    QStringList words = QProcess::splitCommand(commandLine);
    if (words.isEmpty() || (words.size() == 1 && words.first() == kPlaceholder))
        return OpenCommand{true, {}, {}};

    OpenCommand result;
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

FileOpener::FileOpener(DefaultApplication defaultApplication)
    : defaultApplication_(std::move(defaultApplication)) {}

bool FileOpener::open(const QString& commandLine, const QString& path, QString* error) const {
    WriteProgramLog(QStringLiteral("Command line = ") + commandLine.trimmed());
    const OpenCommand command = BuildOpenCommand(commandLine, path);
    if (command.useDefaultApplication) {
        WriteProgramLog(QStringLiteral("Default application for \"") + path + QLatin1Char('"'));
        const bool opened = defaultApplication_ && defaultApplication_(path);
        WriteProgramLog(QStringLiteral("OpenFile result = ") + QString::number(opened));
        return true;
    }
    WriteProgramLog(QStringLiteral("Arguments = ") + command.arguments.join(QLatin1Char(' ')));
    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    process.setWorkingDirectory(QFileInfo(path).absolutePath());
    process.setStandardInputFile(QProcess::nullDevice());
    const bool started = process.startDetached();
    WriteProgramLog(QStringLiteral("OpenFile result = ") + QString::number(started));
    if (!started && error) {
        *error = process.errorString() + QStringLiteral("\nCommand line: ") + command.program +
                 QStringLiteral("\nParameters: ") + command.arguments.join(QLatin1Char(' '));
    }
    return started;
}

}  // namespace vantrel
