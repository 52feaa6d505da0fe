// vantrel-get: downloads files without a window, on the same engine as the desktop program.
//
//   vantrel-get --list URL                     lists the files of a ZIP or RAR archive
//   vantrel-get --only GLOB [--only GLOB] URL  fetches only those files, as a smaller archive
// A stream (rtsp://, mms://, mmst://, an HLS or DASH playlist) is recorded until it ends;
// Ctrl+C ends the recording with the file finished (exit 130).
//
// Run again with the same arguments, it resumes from the work file. Ctrl+C (SIGINT) and
// SIGTERM stop it with its state saved, so the next run continues. See --help and the
// manual page vantrel-get(1).

#include <termios.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>

#include "app/get_run.h"
#include "archive/headless_preview.h"
#include "common/settings_record.h"
#include "engine/download_job.h"
#include "engine/file_checksum.h"
#include "engine/single_download.h"
#include "engine/stream_download.h"
#include "platform/termination_signals.h"
#include "shell/identity.h"
#include "shell/user_settings.h"

namespace {

using namespace vantrel;

// Errors go to stderr with the program's name in front, so standard output carries only the saved
// paths that recordStream and previewArchive print.
void printError(const QString& text) {
    std::fprintf(stderr, "vantrel-get: %s\n", qPrintable(text));
}

// Shown by --help above the option list; the statuses it lists are GetRun's constants, and 130 and
// 143 are 128 plus the signal number, as StopOnTermination::exitCode computes them.
const QString kDescription = QStringLiteral(
    "Downloads files over several connections at once; run again, it continues where it "
    "stopped.\n\n"
    "The password of --user comes from the environment variable VANTREL_PASSWORD, or is "
    "asked for on the terminal; it never appears in a process listing.\n\n"
    "Exit status: 0 every file is complete (and verified), 1 a download failed, 2 the "
    "command line is wrong, 3 a file does not have the checksum given, 130 and 143 stopped "
    "by SIGINT or SIGTERM (the state is saved).");

// Header lines a user may add: "Name: value", nothing that changes how the answer is framed.
bool acceptableHeader(const QString& line, QString* error) {
    // Static, so the pattern is compiled once: a name of token characters, a colon, then a value
    // with no control character, so a line holding CR or LF fails. "X-Token: abc" matches; "X
    // Token: abc" fails at the space in the name.
    static const QRegularExpression form(
        QStringLiteral("^[!#$%&'*+.^_`|~0-9A-Za-z-]+:[^\\x00-\\x1f\\x7f]*$"));
    if (!form.match(line).hasMatch()) {
        *error = QStringLiteral("--header takes 'Name: value' on one line, not \"%1\"").arg(line);
        return false;
    }
    // The name is everything before the first colon, lowered because header names compare without
    // case: "Content-Length: 5" gives "content-length" and is refused below.
    const QString name = line.section(QLatin1Char(':'), 0, 0).toLower();
    for (const char* framing :
         {"host", "content-length", "transfer-encoding", "connection", "range"}) {
        // Compared with the lowered name, but the message quotes the name in the case the user
        // wrote it.
        if (name == QLatin1String(framing)) {
            *error =
                QStringLiteral("--header cannot set %1").arg(line.section(QLatin1Char(':'), 0, 0));
            return false;
        }
    }
    return true;
}

// The password, asked for on the terminal without echo.
QString askPassword(const QString& user) {
    std::fprintf(stderr, "Password for %s: ", qPrintable(user));
    std::fflush(stderr);
    // Zero-initialised; when stdin is not a terminal (a pipe, say) tcgetattr fails, echo is left
    // alone and the password is simply read from the pipe.
    termios saved{};
    const bool terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        // Only ECHO is cleared; canonical mode stays, so readLine still receives a whole line
        // ended by Enter.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    QTextStream in(stdin);
    const QString password = in.readLine();
    // The saved modes are put back right after the read, whatever was typed, so the terminal does
    // not stay without echo.
    if (terminal) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The Enter the user typed was not echoed, so a newline is written to keep later stderr output
    // off the prompt line.
    std::fputs("\n", stderr);
    return password;
}

// The addresses of -i: one a line; blank lines and lines starting with '#' are passed over.
bool readAddressList(const QString& path, QStringList* addresses, QString* error) {
    QFile file;
    // For "-" the QFile wraps the already open stdin; otherwise the comma expression sets the name
    // and opens it within one operand of the conditional.
    const bool opened = path == QLatin1String("-")
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#'))) *addresses << line;
    }
    return true;
}

// Stops the work on SIGINT, SIGTERM or SIGHUP and keeps the first signal for the exit code.
class StopOnTermination {
public:
    // The callback runs for every signal received, so a second Ctrl+C calls stop again; only the
    // first signal's number is kept.
    explicit StopOnTermination(std::function<void()> stop) {
        QObject::connect(&watcher_, &TerminationSignals::received,
                         [this, stop = std::move(stop)](int signalNumber) {
                             // Example: SIGTERM then SIGINT leaves first_ at SIGTERM's 15, so
                             // exitCode gives 128 + 15 = 143.
                             if (first_ == 0) first_ = signalNumber;
                             stop();
                         });
    }
    // 128 + the signal when one arrived, else `otherwise`.
    int exitCode(int otherwise) const { return first_ ? 128 + first_ : otherwise; }

private:
    // Signals reach the lambda only while this watcher exists; it is destroyed with this object,
    // which ends the connection.
    TerminationSignals watcher_;
    // 0 means no signal yet; no signal has the number 0.
    int first_ = 0;
};

// Records a stream to its end, or until SIGINT or SIGTERM, which finish the file.
int recordStream(QCoreApplication& app, const StreamDownload::Options& options, bool quiet) {
    StreamDownload stream(options);
    const StopOnTermination termination([&stream] { stream.stop(); });
    // Queued, so quit is posted to the event loop; a finish emitted before exec() still ends the
    // loop once it runs.
    QObject::connect(&stream, &StreamDownload::finished, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // The progress line is drawn only on a terminal; in a file or pipe the carriage returns and
    // escape codes would pile up as text.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    QTimer progress;
    QObject::connect(&progress, &QTimer::timeout, [&] {
        // "\r" returns to the line's start and ESC[K erases whatever a longer earlier text left to
        // the right.
        if (!quiet && terminal)
            std::fprintf(stderr, "\r%s\033[K", qPrintable(stream.progressText()));
    });
    // Every 500 ms; the first redraw happens only once app.exec() runs the loop.
    progress.start(500);
    // On a failed start the loop never runs, and the error is the only output.
    if (!stream.start()) {
        printError(stream.error());
        return 1;
    }
    app.exec();
    // Clears the last progress line so the path or error printed next starts on a clean line.
    if (terminal && !quiet) std::fputs("\r\033[K", stderr);
    switch (stream.result()) {
        case StreamDownload::Result::kComplete:
            std::printf("%s\n", qPrintable(stream.finishedPath()));
            return 0;
        case StreamDownload::Result::kStopped:
            // A stopped recording can still have a finished file; its path is printed only when
            // there is one.
            if (!stream.finishedPath().isEmpty())
                std::printf("%s\n", qPrintable(stream.finishedPath()));
            // A stop without a recorded signal still reports 128 + SIGINT, that is 130.
            return termination.exitCode(128 + SIGINT);
        // Any other result counts as a failure, with the stream's own error text.
        default:
            printError(stream.error());
            return 1;
    }
}

// Lists the archive at the address (--list), or fetches only the files --only names: then
// the smaller archive downloads as any file does.
int previewArchive(QCoreApplication& app, const SingleDownload::Options& options,
                   const QStringList& only) {
    SingleDownload download(options);
    const StopOnTermination termination([&download] { download.stop(); });
    QObject::connect(&download, &SingleDownload::finished, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // -1 means the preview did not end the loop itself; the loop then ended through the download's
    // finished, and the download's result decides the status.
    int previewExit = -1;
    HeadlessPreview preview(download, only);
    QObject::connect(
        &preview, &HeadlessPreview::finished, &app,
        [&](bool ok, bool downloading, const QString& why) {
            // While --only's smaller archive downloads, the ending is left to the download's
            // finished signal.
            if (downloading) return;
            if (!ok) printError(why);
            previewExit = ok ? 0 : 1;
            // The status travels in previewExit; app.exec()'s return value is not used.
            app.exit(previewExit);
        },
        Qt::QueuedConnection);
    // Each listed line goes to stdout as it arrives.
    preview.start([](const QString& line) { std::printf("%s\n", qPrintable(line)); });
    app.exec();
    // A signal turns even a finished listing into 128 + signal.
    if (previewExit >= 0) return termination.exitCode(previewExit);
    switch (download.result()) {
        case SingleDownload::Result::kComplete:
            std::printf("%s\n", qPrintable(download.finishedPath()));
            return 0;
        case SingleDownload::Result::kStopped:
            // A stop without a signal still fails the run with 1, since the archive is incomplete.
            return termination.exitCode(1);
        default:
            printError(download.error());
            return termination.exitCode(1);
    }
}

// A rate as curl and wget take it: bytes per second, or with a suffix k, m or g (1024-based).
std::optional<qint64> parseRate(const QString& text) {
    QString number = text.trimmed();
    qint64 unit = 1;
    // The last character, lowered, so "2M" and "2m" agree; an empty text gives a null QChar and
    // then fails as a number.
    const QChar suffix = number.isEmpty() ? QChar() : number.back().toLower();
    if (suffix == u'k' || suffix == u'm' || suffix == u'g') {
        // "500k" gives 500 × 1024 = 512000; "1.5m" gives 1.5 × 1048576 = 1572864.
        unit = suffix == u'k' ? 1024 : suffix == u'm' ? 1024 * 1024 : 1024 * 1024 * 1024;
        number.chop(1);
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    // Zero and negative rates are refused, and so is anything above 10^15 bytes a second, which
    // also keeps value * unit well within qint64.
    if (!ok || value <= 0 || value * unit > 1e15) return std::nullopt;
    // A rate below one byte, such as "0.5", is raised to 1, so a given rate never becomes 0, the
    // value main keeps when --limit-rate is absent.
    return std::max<qint64>(1, static_cast<qint64>(value * unit));
}

// One numeric option's inclusive range, checked in main's loop over bounds.
struct Number {
    const char* option;
    int low, high;
};

}  // namespace

// The whole command line is checked before the settings are read or any download starts; then one
// of three paths runs: a stream recording, an archive preview, or GetRun for ordinary files.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantrel-get"));
    QCoreApplication::setApplicationVersion(Identity::fullVersion());
    TerminationSignals::ignoreFileSizeLimitSignal();

    QCommandLineParser parser;
    parser.setApplicationDescription(kDescription);
    parser.addHelpOption();
    parser.addVersionOption();
    // Registers an option: its names, help text, and a value name only for options that take a
    // value, so the others are plain switches.
    const auto option = [&parser](QStringList names, const char* help,
                                  const char* value = nullptr) {
        parser.addOption(QCommandLineOption(names, QString::fromUtf8(help),
                                            value ? QString::fromLatin1(value) : QString()));
    };
    option({"d", "directory"}, "Folder to save into (default: the current folder).", "DIR");
    option({"o", "output"}, "File name to save as; an existing file of that name is replaced.",
           "NAME");
    option({"n", "connections"}, "Connections per file, 1 to 64 (default: the settings').", "N");
    option({"c", "continue"},
           "Continue a file of that name that has no work file, from its size "
           "(a complete one is left as it is).");
    option({"checksum"},
           "Verify the finished file: sha-256=HEX, sha-1=HEX or md5=HEX. A file "
           "that differs is renamed NAME.unverified (exit status 3).",
           "ALG=HEX");
    option({"i", "input-file"}, "Download every address in FILE, one a line ('-': standard input).",
           "FILE");
    option({"j", "jobs"}, "Files downloaded at the same time with -i (default 1).", "N");
    option({"limit-rate"},
           "Download each file at most RATE bytes a second (k, m, g: KiB, MiB, GiB).", "RATE");
    option({"tries"}, "Attempts per connection, 0 without limit (default: the settings').", "N");
    option({"retry-wait"}, "Seconds between attempts (default: the settings').", "S");
    option({"timeout"}, "Seconds without data before a connection is given up.", "S");
    option({"U", "user-agent"}, "User-Agent to send.", "TEXT");
    option({"referer"}, "Referer to send (default: the folder of the address).", "URL");
    option({"header"}, "Header line to send with every request; may be repeated.", "'NAME: VALUE'");
    option({"user"}, "User name for the server (the password: see above).", "NAME");
    option({"password"}, "Ask for the password on the terminal (unless VANTREL_PASSWORD is set).");
    option({"q", "quiet"}, "Print nothing but the saved files' paths (and errors).");
    option({"list"},
           "List the files of the archive at the address (ZIP or RAR): size, packed size, date, "
           "time, path.");
    option({"only"},
           "Fetch only the archive's files whose path matches GLOB, as a smaller archive "
           "(repeatable).",
           "GLOB");
    parser.addPositionalArgument(QStringLiteral("URL"), QStringLiteral("Addresses to download."),
                                 QStringLiteral("URL..."));
    const auto usage = [](const QString& text) {
        printError(text + QStringLiteral(" (see --help)"));
        return GetRun::kUsage;
    };
    // A wrong command line ends with its own status (2), not the parser's.
    if (!parser.parse(QCoreApplication::arguments())) return usage(parser.errorText());
    // showHelp prints the help and ends the process with kDone; showVersion likewise ends it.
    if (parser.isSet("help")) parser.showHelp(GetRun::kDone);
    if (parser.isSet("version")) parser.showVersion();
    // Defaults: connections 0 means the settings' DefThreads, jobs 1, and -1 for tries, retry-wait
    // and timeout leaves the settings' values as loaded.
    int numbers[5] = {0, 1, -1, -1, -1};  // connections, jobs, tries, retry-wait, timeout
    // Same order as numbers, each range inclusive: "--jobs 64" passes, while "--jobs 65" or
    // "--jobs 5x" fails with "takes a number from 1 to 64".
    const Number bounds[5] = {{"connections", 1, TDClass::kMaxThreads},
                              {"jobs", 1, 64},
                              {"tries", 0, 1000000},
                              {"retry-wait", 0, 10000},
                              {"timeout", 1, 10000}};
    for (int i = 0; i < 5; ++i) {
        const QString name = QString::fromLatin1(bounds[i].option);
        if (!parser.isSet(name)) continue;
        bool ok = false;
        numbers[i] = parser.value(name).toInt(&ok);
        if (!ok || numbers[i] < bounds[i].low || numbers[i] > bounds[i].high)
            return usage(QStringLiteral("--%1 takes a number from %2 to %3")
                             .arg(name)
                             .arg(bounds[i].low)
                             .arg(bounds[i].high));
    }

    qint64 speedLimit = 0;
    if (parser.isSet("limit-rate")) {
        const std::optional<qint64> rate = parseRate(parser.value("limit-rate"));
        if (!rate) return usage(QStringLiteral("--limit-rate takes a rate such as 500k or 2m"));
        speedLimit = *rate;
    }

    QStringList addresses = parser.positionalArguments();
    QString error;
    // An unreadable -i file is a failure (1), not a usage error.
    if (parser.isSet("input-file") &&
        !readAddressList(parser.value("input-file"), &addresses, &error)) {
        printError(error);
        return GetRun::kFailed;
    }
    if (addresses.isEmpty()) return usage(QStringLiteral("an address is needed"));
    // Counted after -i's addresses are added, so one URL plus a non-empty list is not single.
    const bool single = addresses.size() == 1;
    if (!single && parser.isSet("output")) return usage(QStringLiteral("-o names one file only"));
    std::optional<ExpectedChecksum> checksum;
    if (parser.isSet("checksum")) {
        if (!single) return usage(QStringLiteral("--checksum checks one file only"));
        checksum = ExpectedChecksum::parse(parser.value("checksum"), &error);
        if (!checksum) return usage(error);
    }
    const QStringList headers = parser.values("header");
    for (const QString& header : headers)
        if (!acceptableHeader(header, &error)) return usage(error);
    if (parser.isSet("password") && !parser.isSet("user"))
        return usage(QStringLiteral("--password goes with --user"));

    // The user's settings (read, never written back), so the defaults match the desktop
    // program's; the command line decides for this run. A name given with -o is the user's:
    // a file of that name is replaced, and a work file of that name is resumed whoever
    // started it.
    UserSettings settings;
    // The callback edits the record as it is loaded, so the values given here win; --timeout sets
    // both the HTTP and FTP timeouts.
    if (!settings.load({}, &error, [&](TDataRec& record) {
            if (parser.isSet("output")) record.OverwriteMode = 1;
            if (numbers[2] >= 0) record.Attempts = numbers[2];
            if (numbers[3] >= 0) record.PauseBetweenReconnect = numbers[3];
            if (numbers[4] >= 0) record.HTTPTimeOut = record.FTPTimeOut = numbers[4];
            if (parser.isSet("user-agent")) record.UserAgent = parser.value("user-agent");
        })) {
        printError(error);
        return GetRun::kFailed;
    }

    QString password;
    if (parser.isSet("user")) {
        // The environment variable wins over --password: when it is set no prompt appears; with
        // neither, the user name goes with an empty password.
        password = qEnvironmentVariable("VANTREL_PASSWORD");
        if (password.isEmpty() && parser.isSet("password"))
            password = askPassword(parser.value("user"));
    }
    QList<SingleDownload::Options> downloads;
    for (const QString& address : addresses) {
        SingleDownload::Options options;
        options.url = address;
        // Resolved against the current folder, so a relative -d gives the same absolute folder for
        // every address.
        options.folder =
            QDir(parser.isSet("directory") ? parser.value("directory") : QDir::currentPath())
                .absolutePath();
        options.name = parser.value("output");
        // CurrentSettings() is read only after settings.load succeeded above.
        options.threads = numbers[0] > 0 ? numbers[0] : CurrentSettings()->DefThreads;
        options.userName = parser.value("user");
        options.password = password;
        options.referer = parser.value("referer");
        options.extraHeaders = headers;
        options.continueExisting = parser.isSet("continue");
        options.speedLimit = speedLimit;
        downloads << options;
    }

    const QStringList only = parser.values("only");
    const bool listing = parser.isSet("list");
    if (listing && !only.isEmpty())
        return usage(QStringLiteral("--list and --only do not go together"));
    if ((listing || !only.isEmpty()) && !single)
        return usage(QStringLiteral("--list and --only take one address"));
    const bool quiet = parser.isSet("quiet");
    // A stream is recorded only for a single address with neither --list nor --only; with several
    // addresses a stream URL goes through GetRun like any file.
    if (single && !listing && only.isEmpty() && StreamDownload::isStream(downloads.first().url)) {
        const SingleDownload::Options& options = downloads.first();
        // Only the address, folder and name carry over; threads, headers, credentials and the rate
        // limit are not passed to the recording.
        return recordStream(app, {options.url, options.folder, options.name}, quiet);
    }
    if (listing || !only.isEmpty()) return previewArchive(app, downloads.first(), only);

    // numbers[1] is --jobs, the number of downloads run at once; the progress line is redrawn only
    // when stderr is a terminal.
    GetRun run(downloads, numbers[1], checksum, {quiet, ::isatty(STDERR_FILENO) == 1});
    TerminationSignals termination;
    // Here signals go straight to GetRun::stop, without StopOnTermination, and with their number.
    QObject::connect(&termination, &TerminationSignals::received, &run, &GetRun::stop);
    // Queued, so quit is posted and takes effect inside app.exec(), even if the run finishes at
    // once in start().
    QObject::connect(&run, &GetRun::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    run.start();
    app.exec();
    // The status comes from the run's own exit code, as it stands once the loop has ended.
    return run.exitCode();
}
