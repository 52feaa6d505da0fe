/*
 * Drives the archive preview from the command line. start() either resumes a selection already
 * recorded in the job's work file or lets a TArcBrowse list the archive. onListed() then prints
 * the listing, or picks the files matching the patterns and prepares and starts their download.
 * Every path ends in one finished() signal.
 */
#include "archive/headless_preview.h"

#include <QDir>
#include <QLocale>
#include <QRegularExpression>

#include "archive/archive_browser.h"
#include "archive/selection_download.h"
#include "common/message_table.h"
#include "engine/download_job.h"
#include "engine/job_index.h"
#include "engine/single_download.h"

namespace vantrel {

namespace {

// Control and format characters, direction overrides included, become "?" so a name cannot change
// how the terminal shows the line.
QString printable(QString text) {
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QLatin1Char('?');
    return text;
}

}  // namespace

HeadlessPreview::HeadlessPreview(SingleDownload& download, QStringList patterns, QObject* parent)
    : QObject(parent), download_(download), patterns_(std::move(patterns)) {}

HeadlessPreview::~HeadlessPreview() = default;

QString HeadlessPreview::line(const ArchiveEntry& entry) {
    const auto day = entry.modified.day();
    const auto clock = entry.modified.clock();
    const QString date = day ? day->toString(Qt::ISODate) : QStringLiteral("-");
    const QString time = clock ? clock->toString(QStringLiteral("HH:mm:ss")) : QStringLiteral("-");
    // Sizes and packed sizes are right-aligned in 12 columns; a date or time whose bits name no
    // real value is shown as "-".
    return QStringLiteral("%1 %2  %3 %4  %5")
        .arg(entry.size, 12)
        .arg(entry.packed, 12)
        .arg(date, 10)
        .arg(time, 8)
        .arg(printable(entry.path));
}

QList<qsizetype> HeadlessPreview::matching(const ArchiveListing& listing,
                                           const QStringList& patterns) {
    QList<QRegularExpression> expressions;
    for (const QString& pattern : patterns)
        expressions.append(
            QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)));
    QList<qsizetype> picked;
    for (qsizetype i = 0; i < listing.files.size(); ++i) {
        // Both formats may separate folders by "\": patterns use "/".
        QString path = listing.files[i].path;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        for (const QRegularExpression& expression : expressions) {
            if (expression.match(path).hasMatch()) {
                picked.append(i);
                // Stopping at the first match picks each file once, in listing order.
                break;
            }
        }
    }
    return picked;
}

void HeadlessPreview::start(std::function<void(const QString&)> print) {
    print_ = std::move(print);
    TDClass& job = download_.job();
    if (!patterns_.isEmpty()) {
        const JobIndex existing = JobIndex::read(job);
        // Only an index that can resume and has recorded a full length counts as a selection begun
        // before.
        if (existing.found && existing.canResume() &&
            existing.index.ReadNumber(TIndFile::kFileSection, u"FullLength", -1) >= 0) {
            // A selection begun before: it goes on as it was chosen.
            const bool started = download_.start();
            emit finished(started, started, download_.error());
            return;
        }
    }
    // The job shows as testing while listing; onListed() and onFailed() set it back to idle.
    job.StatusKind = JobStatus::kTesting;
    browser_ = std::make_unique<TArcBrowse>(job, TArcBrowse::Kind::kUnknown);
    connect(browser_.get(), &TArcBrowse::listed, this, &HeadlessPreview::onListed);
    connect(browser_.get(), &TArcBrowse::failed, this,
            [this](const QString& text) { onFailed(text); });
    browser_->Start();
}

void HeadlessPreview::onListed() {
    const ArchiveListing& listing = browser_->listing();
    TDClass& job = download_.job();
    job.StatusKind = JobStatus::kIdle;
    if (patterns_.isEmpty()) {
        for (const ArchiveEntry& entry : listing.files)
            print_(line(entry));
        emit finished(true, false, {});
        return;
    }
    const QList<qsizetype> picked = matching(listing, patterns_);
    if (picked.isEmpty()) return onFailed(QStringLiteral("no file in the archive matches"));
    QString error;
    const auto selection = listing.select(picked, &error);
    // The job's folder must exist before prepare() writes the selection into it.
    if (!QDir().mkpath(job.FFolder)) return onFailed(Msg(52) + QLatin1Char(' ') + job.FFolder);
    SelectionDownload prepared;
    // `error` holds the reason from whichever of select() and prepare() failed.
    if (!selection || !prepared.prepare(job, listing, *selection, &error)) return onFailed(error);
    const bool started = download_.start();
    emit finished(started, started, download_.error());
}

void HeadlessPreview::onFailed(const QString& text) {
    download_.job().StatusKind = JobStatus::kIdle;
    emit finished(false, false, text);
}

}  // namespace vantrel
