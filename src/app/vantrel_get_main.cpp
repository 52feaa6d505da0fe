// vantrel-get: downloads one file without a window, on the same engine as the desktop program.
//
//   vantrel-get [-d DIR] [-o NAME] [-n N] [--limit-rate RATE] [-q] URL
//
// Run again with the same arguments, it resumes from the work file. Ctrl+C (SIGINT) and
// SIGTERM stop it with its state saved, so the next run continues.

#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QTimer>
#include <cstdio>
#include <optional>

#include "common/settings_record.h"
#include "engine/download_job.h"
#include "engine/segment_controller.h"
#include "engine/single_download.h"
#include "platform/termination_signals.h"
#include "shell/identity.h"
#include "shell/user_settings.h"

namespace {

using namespace vantrel;

void printError(const QString& text) {
    std::fprintf(stderr, "vantrel-get: %s\n", qPrintable(text));
}

QString duration(qint64 seconds) {
    if (seconds < 0) return QStringLiteral("--:--");
    return seconds >= 3600 ? QStringLiteral("%1:%2:%3")
                                 .arg(seconds / 3600)
                                 .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                           : QStringLiteral("%1:%2")
                                 .arg(seconds / 60)
                                 .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// One line of progress: percent, speed and time left.
QString progressText(TDClass& job) {
    const SpeedMeter& speed = job.controller().speed();
    const qint64 perSecond = std::max<qint64>(0, speed.average());
    const QString rate = QLocale::c().formattedDataSize(perSecond, 1, QLocale::DataSizeIecFormat) +
                         QStringLiteral("/s");
    if (job.FileLength > 0) {
        const int percent = static_cast<int>(100 * job.BytesRead / job.FileLength);
        return QStringLiteral("%1%  %2  %3 left")
            .arg(percent, 3)
            .arg(rate, 12)
            .arg(duration(speed.secondsLeft(job.FileLength - job.BytesRead)));
    }
    return QLocale::c().formattedDataSize(job.BytesRead, 1, QLocale::DataSizeIecFormat) +
           QStringLiteral("  ") + rate;
}

// A rate as curl and wget take it: bytes per second, or with a suffix k, m or g (1024-based).
std::optional<qint64> parseRate(const QString& text) {
    QString number = text.trimmed();
    qint64 unit = 1;
    const QChar suffix = number.isEmpty() ? QChar() : number.back().toLower();
    if (suffix == u'k' || suffix == u'm' || suffix == u'g') {
        unit = suffix == u'k' ? 1024 : suffix == u'm' ? 1024 * 1024 : 1024 * 1024 * 1024;
        number.chop(1);
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || value <= 0 || value * unit > 1e15) return std::nullopt;
    return std::max<qint64>(1, static_cast<qint64>(value * unit));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantrel-get"));
    QCoreApplication::setApplicationVersion(Identity::fullVersion());
    TerminationSignals::ignoreFileSizeLimitSignal();

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Downloads one file with several connections."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("d"), QStringLiteral("Folder to save into (default: here)."),
                      QStringLiteral("DIR")});
    parser.addOption(
        {QStringLiteral("o"), QStringLiteral("File name to save as."), QStringLiteral("NAME")});
    parser.addOption(
        {QStringLiteral("n"), QStringLiteral("Connections to use."), QStringLiteral("N")});
    parser.addOption({QStringLiteral("limit-rate"),
                      QStringLiteral("Download at most RATE bytes a second (k, m, g: KiB, MiB, "
                                     "GiB)."),
                      QStringLiteral("RATE")});
    parser.addOption(
        {QStringLiteral("q"), QStringLiteral("Print nothing but the saved file's path.")});
    parser.addPositionalArgument(QStringLiteral("URL"), QStringLiteral("The address to download."));
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        printError(QStringLiteral("exactly one address is needed (see --help)"));
        return 2;
    }

    // The user's settings (read, never written back), so the defaults match the desktop
    // program's. A name given with -o is the user's: a file of that name is replaced, and a
    // work file of that name is resumed whoever started it.
    const bool overwrite = parser.isSet(QStringLiteral("o"));
    UserSettings settings;
    QString error;
    if (!settings.load({}, &error, [overwrite](TDataRec& record) {
            if (overwrite) record.OverwriteMode = 1;
        })) {
        printError(error);
        return 1;
    }

    SingleDownload::Options options;
    options.url = parser.positionalArguments().first();
    options.folder = QDir(parser.isSet(QStringLiteral("d")) ? parser.value(QStringLiteral("d"))
                                                            : QDir::currentPath())
                         .absolutePath();
    options.name = parser.value(QStringLiteral("o"));
    options.threads = CurrentSettings()->DefThreads;
    if (parser.isSet(QStringLiteral("n"))) {
        bool ok = false;
        options.threads = parser.value(QStringLiteral("n")).toInt(&ok);
        if (!ok || options.threads < 1 || options.threads > TDClass::kMaxThreads) {
            printError(QStringLiteral("-n takes a number from 1 to %1").arg(TDClass::kMaxThreads));
            return 2;
        }
    }

    qint64 limit = 0;
    if (parser.isSet(QStringLiteral("limit-rate"))) {
        const std::optional<qint64> rate = parseRate(parser.value(QStringLiteral("limit-rate")));
        if (!rate) {
            printError(QStringLiteral("--limit-rate takes a rate such as 500k or 2m"));
            return 2;
        }
        limit = *rate;
    }

    SingleDownload download(options);
    download.job().SpeedLimit = limit;
    const bool quiet = parser.isSet(QStringLiteral("q"));
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    QTimer progress;
    QElapsedTimer sinceLine;
    sinceLine.start();
    QObject::connect(&progress, &QTimer::timeout, [&] {
        TDClass& job = download.job();
        if (quiet || !job.Running()) return;
        if (terminal) {
            std::fprintf(stderr, "\r%s\033[K", qPrintable(progressText(job)));
        } else if (sinceLine.elapsed() >= 5000) {
            sinceLine.restart();
            std::fprintf(stderr, "%s\n", qPrintable(progressText(job)));
        }
    });
    progress.start(250);

    int stopSignal = 0;
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, [&](int signalNumber) {
        if (stopSignal == 0) stopSignal = signalNumber;
        download.stop();
    });
    QObject::connect(&download, &SingleDownload::finished, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);

    if (!download.start()) {
        printError(download.error());
        return 1;
    }
    app.exec();
    if (terminal && !quiet) std::fputs("\r\033[K", stderr);

    switch (download.result()) {
        case SingleDownload::Result::kComplete:
            std::printf("%s\n", qPrintable(download.finishedPath()));
            return 0;
        case SingleDownload::Result::kStopped:
            return stopSignal ? 128 + stopSignal : 1;
        default:
            printError(download.error());
            return stopSignal ? 128 + stopSignal : 1;
    }
}
