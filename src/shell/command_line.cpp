/*
 * Turns the raw argument list into a CommandLine. First the dash options are removed wherever they
 * appear. Then the first and second remaining arguments are matched against the slash switches,
 * and a relative file argument is made absolute. takesAddress decides whether what remains goes to
 * the running instance's interpreter, and helpText gives the usage.
 */
#include "shell/command_line.h"

#include <QDir>
#include <QFileInfo>

#include "protocols/protocol.h"

namespace vantrel {

CommandLine CommandLine::parse(const QStringList& given, const QString& workingFolder) {
    CommandLine line;
    line.arguments = given;
    // removeAll drops every copy, so a repeated option is harmless and none is left behind to
    // become the address.
    line.noGui = line.arguments.removeAll(QStringLiteral("--no-gui")) > 0;
    line.exitWhenDone = line.arguments.removeAll(QStringLiteral("--exit-when-done")) > 0;
    line.printRpcToken = line.arguments.removeAll(QStringLiteral("--rpc-token")) > 0;
    // Walking backwards keeps earlier indices valid after removeAt. Because each valid --rpc
    // overwrites rpcPort, the one earliest on the line wins. A single bad one is enough to set
    // badOption.
    for (qsizetype i = line.arguments.size() - 1; i >= 0; --i) {
        const QString& option = line.arguments.at(i);
        if (option != QLatin1String("--rpc") && !option.startsWith(QLatin1String("--rpc=")))
            continue;
        bool ok = true;
        // Plain --rpc (5 characters) takes 6800, and --rpc=8080 parses 8080. In --rpc= the empty
        // text fails toInt, and --rpc=0 or --rpc=70000 falls out of range. Either case sets
        // badOption and leaves rpcPort unchanged.
        const int port = option.size() > 5 ? option.mid(6).toInt(&ok) : kDefaultRpcPort;
        if (!ok || port < 1 || port > 65535)
            line.badOption = true;
        else
            line.rpcPort = static_cast<quint16>(port);
        line.arguments.removeAt(i);
    }
    const QStringList& arguments = line.arguments;
    // value(0) is empty when no arguments remain, so none of the switches below can match.
    const QString first = arguments.value(0);
    line.help = first == QLatin1String("--help") || first == QLatin1String("-h");
    line.version = first == QLatin1String("--version");
    // /start and /NOWRITE match in any case. The other switches must be written exactly.
    line.start = first.compare(QLatin1String("/start"), Qt::CaseInsensitive) == 0;
    line.registerHandlers = first == QLatin1String("/RegisterHandlers");
    line.forceLog = first == QLatin1String("/L");
    // /DBG counts only as the second argument and is left out of anySwitch.
    line.logToStandardError = arguments.value(1) == QLatin1String("/DBG");
    line.writeLanguageFile = first == QLatin1String("/INTL");
    // /UnInstall is the one switch that is looked for anywhere on the line.
    line.uninstall = arguments.contains(QStringLiteral("/UnInstall"));
    line.noWrite = first.compare(QLatin1String("/NOWRITE"), Qt::CaseInsensitive) == 0;

    line.anySwitch = line.help || line.version || line.start || line.registerHandlers ||
                     line.forceLog || line.writeLanguageFile || line.uninstall || line.noWrite;
    // The first argument is taken as a file path only when it is not a switch, not an address with
    // a known protocol, not a command= string, not /OperaAll and not already absolute. For
    // example, with working folder /home/u, list.txt becomes /home/u/list.txt.
    if (!first.isEmpty() && !line.anySwitch && !protocolOfAddress(first) &&
        !first.startsWith(QStringLiteral("command="), Qt::CaseInsensitive) &&
        first != QLatin1String("/OperaAll") && QDir::isRelativePath(first))
        line.arguments[0] = QFileInfo(QDir(workingFolder), first).absoluteFilePath();
    return line;
}

bool CommandLine::takesAddress() const {
    // Any recognised switch means the arguments are start-up switches only, even if an address
    // follows it.
    return !arguments.isEmpty() && !anySwitch;
}

QString CommandLine::helpText(const QString& programName) {
    // arg fills every %1, so the program name appears on all three usage lines.
    return QStringLiteral(
               "Usage: %1 [ADDRESS [COMMENT [REFERER]]]\n"
               "       %1 FILE\n"
               "       %1 [/start | /L [/DBG] | /RegisterHandlers | --help | --version]\n"
               "\n"
               "Downloads ADDRESS (http, https, ftp, file, mms, mmst, rtsp, pnm), or opens\n"
               "the download that FILE belongs to. When Vantrel already runs, the address\n"
               "is handed to it.\n"
               "\n"
               "  /start             start all downloads at launch\n"
               "  /L                 write the program log (vt.log in the runtime folder)\n"
               "  /L /DBG            write the program log to standard error\n"
               "  /RegisterHandlers  register Vantrel with the desktop, then exit\n"
               "  --no-gui           run without windows; stop with SIGTERM or SIGINT\n"
               "  --exit-when-done   with --no-gui: exit when nothing runs or is due\n"
               "                     (0 when every download completed, else 1)\n"
               "  --rpc[=PORT]       with --no-gui: answer aria2's JSON-RPC on\n"
               "                     127.0.0.1:PORT (6800) for web and command-line clients\n"
               "  --rpc-token        print the token those clients must send, then exit\n"
               "  --help             show this help\n"
               "  --version          show the version\n")
        .arg(programName);
}

}  // namespace vantrel
