#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace vantrel {

// The program's command line. Switches are recognised before an argument is taken as an
// address or a file path:
//   /start (first, any case)   start every download at launch
//   /RegisterHandlers (first)  register the desktop and browser integration, then exit
//   /L (first)                 write the program log even when the setting is off
//   /DBG (second)              the program log goes to standard error
//   /INTL (first)              write the source language file, then exit
//   /UnInstall (anywhere)      uninstaller run (not part of this build)
//   /NOWRITE (first, any case) downloads run but nothing is written to disk (for testing)
//   --help, --version
// and, anywhere on the line, the options of the program without windows:
//   --no-gui                   run without windows: downloads, hand-offs and the queue only
//   --exit-when-done           (with --no-gui) exit once nothing runs or is due
//   --rpc[=PORT]               (with --no-gui) answer aria2's JSON-RPC on 127.0.0.1:PORT
//                              (6800); every call carries the token
//   --rpc-token                print that token (made the first time) and exit
struct CommandLine {
    static constexpr quint16 kDefaultRpcPort = 6800;

    QStringList arguments;  // without the program name

    bool help = false;
    bool version = false;
    bool start = false;
    bool registerHandlers = false;
    bool forceLog = false;
    bool logToStandardError = false;
    bool writeLanguageFile = false;
    bool uninstall = false;
    bool noWrite = false;
    bool noGui = false;
    bool exitWhenDone = false;
    std::optional<quint16> rpcPort;
    bool printRpcToken = false;
    bool badOption = false;  // an option of ours with a value it cannot take
    // One of the switches above was given: the arguments are not for the interpreter.
    bool anySwitch = false;

    // `workingFolder` turns a relative file argument into an absolute path: the running
    // instance that receives it has a working folder of its own.
    static CommandLine parse(const QStringList& arguments, const QString& workingFolder);
    // Whether the arguments are for the running instance's own interpreter (an address, a
    // "command=" string or a file) rather than start-up switches alone.
    bool takesAddress() const;

    // What that interpreter takes: argument 1, argument 2, and arguments 3 to the last
    // joined by single blanks.
    QString address() const { return arguments.value(0); }
    QString comment() const { return arguments.value(1); }
    QString referer() const { return arguments.mid(2).join(QLatin1Char(' ')); }

    static QString helpText(const QString& programName);
};

}  // namespace vantrel
