/*
 * Keeps the download history in a file written on a SerialWorker thread, and optionally as records
 * in memory for display. Add appends to the file at once. Complete, Delete and the daily cut are
 * merged into pending_ and written by a single rewrite when a timer fires. Each change is also
 * applied to the in-memory records through inMemory, which queues changes while Load reads the
 * file on the worker and replays them before emitting loaded. Errors on the worker are logged and
 * then emitted as problem on the object's own thread.
 */
#include "organise/download_history.h"

#include <algorithm>
#include <cmath>

#include "common/message_table.h"
#include "common/ole_date.h"
#include "common/program_log.h"
#include "common/serial_worker.h"
#include "common/settings_record.h"
#include "common/stored_values.h"
#include "engine/download_job.h"
#include "organise/history_format.h"
#include "organise/history_grouping.h"
#include "organise/history_period.h"

namespace vantrel {

namespace {

constexpr QStringView kLastRestrictTime = u"LastRestrictTime";

// Bytes per second over the time the job ran, in whole numbers; 0 when unknown.
double averageSpeedOf(const TDClass& job) {
    if (job.AverageSpeed > 0) return static_cast<double>(job.AverageSpeed);
    // ElapsedTime is scaled by 86400, as days to seconds: for example, 0.5 with 43,200,000 bytes
    // gives 43,200 s and 1000 bytes per second.
    const double seconds = job.ElapsedTime * 86400.0;
    if (seconds <= 0 || job.BytesRead <= 0) return 0;
    return std::round(static_cast<double>(job.BytesRead) / seconds);
}

}  // namespace

DownloadHistory::DownloadHistory(const QString& dataFolder, StoredValues& values, QObject* parent)
    : QObject(parent),
      path_(dataFolder + QStringLiteral("history.dat")),
      values_(values),
      worker_(std::make_unique<SerialWorker>(QStringLiteral("history"))) {
    rewriteTimer_.setSingleShot(true);
    connect(&rewriteTimer_, &QTimer::timeout, this, &DownloadHistory::postRewrite);
    today_ = QDate::currentDate();
}

DownloadHistory::~DownloadHistory() {
    // Waiting changes are posted and the worker drained, so nothing queued is lost when the object
    // goes.
    flush();
}

void DownloadHistory::post(std::function<void()> task) {
    worker_->post(std::move(task));
}

void DownloadHistory::reportFromWorker(const QString& text) {
    WriteProgramLog(text);
    // Queued so that problem is emitted on the thread this object lives in, not on the worker.
    QMetaObject::invokeMethod(
        this, [this, text] { emit problem(text); }, Qt::QueuedConnection);
}

// --- Changes ------------------------------------------------------------------------------

void DownloadHistory::Add(const TDClass& job) {
    THistoryRecord record;
    record.ID = job.UniID;
    record.Date = oleNow();
    record.State = THistoryRecord::kAdded;
    record.FileSize = -1;
    record.URL = job.URL();
    // A comment that equals the address is stored empty.
    record.Comment = job.Comment == job.URL() ? QString() : job.Comment;
    record.Folder = job.FFolder;
    record.FileName = job.FName;
    AddRecord(std::move(record));
}

void DownloadHistory::AddRecord(THistoryRecord record) {
    // When the period is keep-nothing, no record is written to the file or to memory.
    if (CurrentSettings()->HistoryPeriod == HistoryPeriod::kKeepNothing) return;
    const std::optional<QByteArray> bytes = HistoryFormat::encode(record);
    if (!bytes) {
        WriteProgramLog(QStringLiteral("Can not create history item."));
        emit problem(QStringLiteral("Can not create history item."));
        return;
    }
    // The path and the encoded bytes travel by value into the task, so the worker reads no member
    // of this object apart from calling reportFromWorker.
    post([this, path = path_, entry = *bytes] {
        QString error;
        if (!HistoryFile::append(path, entry, &error))
            reportFromWorker(QStringLiteral("Can not write history item to file. GetLastError = ") +
                             error);
    });
    inMemory([this, record] { addInMemory(record); });
}

void DownloadHistory::Complete(const TDClass& job) {
    THistoryRecord update;
    update.ID = job.UniID;
    update.Date = 0;
    update.State =
        job.flCanResume ? THistoryRecord::kCompletedResumable : THistoryRecord::kCompletedOnly;
    update.AverageSpeed = averageSpeedOf(job);
    update.FileSize = job.FileLength;
    update.FileName = job.FName;
    HistoryFile::Changes changes;
    changes.updates.insert(update.ID, update);
    // False leaves a running timer alone, so a stream of completions does not keep putting the
    // write off; deletes restart the timer instead.
    queueRewrite(changes, kUpdateDelayMs, false);
    inMemory([this, update] { updateInMemory(update); });
}

void DownloadHistory::Delete(const QList<int>& ids) {
    if (ids.isEmpty()) return;
    HistoryFile::Changes changes;
    changes.deletes = QSet<int>(ids.cbegin(), ids.cend());
    queueRewrite(changes, kDeleteDelayMs, true);
    inMemory([this, deleted = changes.deletes] {
        removeInMemory([&](const THistoryRecord& r) { return deleted.contains(r.ID); });
    });
}

void DownloadHistory::CutIfDue(const QDateTime& now) {
    const std::optional<double> last = decodeOleHex(values_.ReadSetting(kLastRestrictTime));
    // Runs at most once per calendar day, comparing the date of the stored last cut.
    if (last && dateTimeFromOle(*last).date() == now.date()) return;
    CutTo(CurrentSettings()->HistoryPeriod, now.date());
    values_.WriteSetting(kLastRestrictTime, encodeOleHex(oleFromDateTime(now)));
}

void DownloadHistory::CutTo(qint64 periodDays, QDate today) {
    const std::optional<double> keepFrom = HistoryPeriod::cutOffValue(today, periodDays);
    if (!keepFrom) return;
    HistoryFile::Changes changes;
    changes.keepFrom = keepFrom;
    // The timer starts with delay 0 and the batch is then posted at once; other pending changes go
    // in the same batch.
    queueRewrite(changes, 0, true);
    postRewrite();
    inMemory([this, from = *keepFrom] {
        removeInMemory(
            [from](const THistoryRecord& r) { return r.Date < from || r.FileName.isEmpty(); });
    });
}

void DownloadHistory::queueRewrite(const HistoryFile::Changes& changes, int delayMs,
                                   bool restartTimer) {
    pending_.merge(changes);
    // Changes from several calls merge into one batch, written by a single rewrite when the timer
    // fires.
    if (restartTimer || !rewriteTimer_.isActive()) rewriteTimer_.start(delayMs);
}

void DownloadHistory::postRewrite() {
    rewriteTimer_.stop();
    if (pending_.isEmpty()) return;
    // exchange empties pending_, so changes made after this go into the next batch.
    post([this, path = path_, changes = std::exchange(pending_, {})] {
        QString error;
        if (!HistoryFile::rewrite(path, changes, &error))
            reportFromWorker(QStringLiteral("The history could not be rewritten: ") + error);
    });
}

void DownloadHistory::flush() {
    postRewrite();
    worker_->drain();
}

void DownloadHistory::DayTick(const QDateTime& now) {
    // Called repeatedly; only a change of date cuts the history and emits dayChanged.
    if (now.date() == today_) return;
    today_ = now.date();
    CutIfDue(now);
    emit dayChanged();
}

// --- The entries in memory ---------------------------------------------------------------

void DownloadHistory::inMemory(Change change) {
    // When the records are neither loading nor loaded, the change is dropped, because the file
    // already holds it for the next Load.
    if (loading_)
        journal_.push_back(std::move(change));
    else if (loaded_)
        change();
}

void DownloadHistory::addInMemory(const THistoryRecord& record) {
    records_.push_back(std::make_unique<THistoryRecord>(record));
    // Signals only once loading has finished; changes replayed during Load stay silent.
    if (loaded_) emit recordAdded(records_.back().get());
}

void DownloadHistory::updateInMemory(const THistoryRecord& update) {
    for (const auto& record : records_) {
        if (record->ID != update.ID) continue;
        // Every record with the ID is updated, not only the first one.
        HistoryFile::applyUpdate(*record, update);
        if (loaded_) emit recordChanged(record.get());
    }
}

void DownloadHistory::removeInMemory(const std::function<bool(const THistoryRecord&)>& removed) {
    QList<const THistoryRecord*> going;
    for (const auto& record : records_)
        if (removed(*record)) going << record.get();
    if (going.isEmpty()) return;
    // Emitted before the erase, while the pointers still point at live records.
    if (loaded_) emit recordsRemoving(going);
    std::erase_if(records_, [&](const auto& record) { return removed(*record); });
}

void DownloadHistory::Load() {
    if (loading_) return;
    // Changes still waiting go to the file first, so the reading sees them.
    postRewrite();
    Unload();
    loading_ = true;
    post([this, path = path_] {
        auto result = std::make_shared<HistoryFile::ReadResult>(HistoryFile::readAll(path));
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                if (!loading_) return;  // unloaded meanwhile
                if (result->status == HistoryFile::ReadResult::Status::kFailed)
                    WriteProgramLog(QStringLiteral("History not read: ") + result->error);
                records_.reserve(result->records.size());
                for (THistoryRecord& record : result->records)
                    records_.push_back(std::make_unique<THistoryRecord>(std::move(record)));
                // Changes made while the file was read, in the order they were made; the
                // entries are not shown yet, so they signal nothing.
                loading_ = false;
                for (Change& change : std::exchange(journal_, {}))
                    change();
                loaded_ = true;
                emit loaded();
            },
            Qt::QueuedConnection);
    });
}

void DownloadHistory::Unload() {
    loading_ = false;
    loaded_ = false;
    journal_.clear();
    records_.clear();
    // shrink_to_fit gives back the vector's capacity as well as its records.
    records_.shrink_to_fit();
}

std::vector<const THistoryRecord*> DownloadHistory::Search(const QString& text) const {
    std::vector<const THistoryRecord*> hits;
    // An empty search text finds nothing rather than everything.
    if (text.isEmpty()) return hits;
    const QStringMatcher matcher(text, Qt::CaseInsensitive);
    for (const auto& record : records_)
        if (HistoryGrouping::matches(*record, matcher)) hits.push_back(record.get());
    return hits;
}

QList<THistoryRecord> DownloadHistory::FindForAddress(const QString& address) {
    // Drained first, so every queued append and rewrite is in the file before it is read on this
    // thread.
    worker_->drain();
    return HistoryFile::findForAddress(path_, address);
}

}  // namespace vantrel
