#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace vantrel {

// How a finished file is opened: with the desktop's default application, or with the program
// the user set (OpenCommandLine). The command line is split as a shell would split words,
// quotes included, but no shell ever runs it: the path goes to the program as one argument,
// however many blanks, quotes or "$(...)" it holds.
struct OpenCommand {
    bool useDefaultApplication = false;
    QString program;
    QStringList arguments;
};

// An empty command or "%1" alone means the default application. Otherwise every "%1" in the
// arguments becomes the path; without any, the path is appended as the last argument. The
// program itself is never replaced: a command line cannot make the downloaded file run.
OpenCommand BuildOpenCommand(const QString& commandLine, const QString& path);

// Whether handing `path` to the desktop's opener could run it: an executable file, a script,
// a launcher (.desktop), a Windows program (which Wine would start), an installer or a
// package. Such a file is shown in the file manager instead of being opened.
bool RiskyToOpen(const QString& path);

class FileOpener {
public:
    // Opens a path with the desktop's default application (the GUI's QDesktopServices); the
    // headless programs have none and open nothing.
    using DefaultApplication = std::function<bool(const QString& path)>;
    // Shows a path in the file manager.
    using ShowInFolder = std::function<bool(const QString& path)>;

    explicit FileOpener(DefaultApplication defaultApplication = {}, ShowInFolder showInFolder = {});

    // Opens `path` as `commandLine` says. The default application never gets a file that
    // RiskyToOpen: that one is shown in its folder. False with the text to show when the
    // program could not be started.
    bool open(const QString& commandLine, const QString& path, QString* error = nullptr) const;

private:
    DefaultApplication defaultApplication_;
    ShowInFolder showInFolder_;
};

}  // namespace vantrel
