/*
 * Presents the download manager's jobs as a table whose rows keep the manager's order and follow
 * its signals. Listed jobs are inserted in place, jobs about to be removed or destroyed leave, and
 * changed jobs are only marked. Marked jobs collect in dirty_, and a single-shot 250 ms timer
 * turns them into dataChanged ranges in flush(), so frequent progress updates cost at most four
 * repaints a second. data() serves display text, tooltips, alignment, a raw job pointer for the
 * delegate, the percent and a typed sort key, and mimeData() packs dragged rows as file or address
 * URLs.
 */
#include "gui/job_list_model.h"

#include <QLocale>
#include <QMimeData>
#include <QUrl>
#include <algorithm>

#include "common/display_formats.h"
#include "common/ole_date.h"
#include "common/settings_record.h"
#include "engine/download_job.h"
#include "engine/segment_controller.h"
#include "protocols/protocol.h"
#include "shell/download_manager.h"

namespace vantrel {

namespace {

// At most this often the changed rows are repainted: four times a second.
constexpr int kFlushMs = 250;

bool isRunning(const TDClass& job) {
    // A job counts as running by its status, or while HTTPWrk is above zero.
    return job.StatusKind == JobStatus::kRunning || job.HTTPWrk > 0;
}

bool isStream(const TDClass& job) {
    // A streaming job with a negative StreamTime is measured in bytes like any file.
    return isStreamingProtocol(job.Protocol) && job.StreamTime >= 0;
}

int percentOf(const TDClass& job) {
    const std::optional<int> percent = isStream(job)
                                           ? DisplayFormats::Percent(job.StreamRead, job.StreamTime)
                                           : DisplayFormats::Percent(job.BytesRead, job.FileLength);
    // -1 when no percentage can be formed from the pair.
    return percent.value_or(-1);
}

}  // namespace

JobListModel::JobListModel(DownloadManager& manager, QObject* parent)
    : QAbstractTableModel(parent), manager_(manager), now_([] { return oleNow(); }) {
    // Single-shot, so each batch of marks schedules exactly one flush.
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(kFlushMs);
    connect(&flushTimer_, &QTimer::timeout, this, &JobListModel::flush);
    connect(&manager_, &DownloadManager::jobListed, this, &JobListModel::listed);
    connect(&manager_, &DownloadManager::jobChanged, this, &JobListModel::changed);
    connect(&manager_, &DownloadManager::jobAboutToBeRemoved, this, &JobListModel::removeRow);
    rebuild();
}

void JobListModel::rebuild() {
    beginResetModel();
    rows_.clear();
    dirty_.clear();
    const TPrjItems& jobs = manager_.jobs();
    rows_.reserve(jobs.Count());
    for (int i = 0; i < jobs.Count(); ++i) {
        TDClass* job = jobs.Get(i);
        // Disconnecting first keeps a repeated rebuild from connecting forget a second time to the
        // same job.
        disconnect(job, &QObject::destroyed, this, &JobListModel::forget);
        connect(job, &QObject::destroyed, this, &JobListModel::forget);
        rows_.append(job);
    }
    endResetModel();
}

void JobListModel::listed(TDClass* job) {
    if (rowOf(job) >= 0) return;
    disconnect(job, &QObject::destroyed, this, &JobListModel::forget);
    connect(job, &QObject::destroyed, this, &JobListModel::forget);
    // The row goes where the list has the job: among the shown rows, after those before it.
    const TPrjItems& jobs = manager_.jobs();
    const int index = jobs.IndexOf(job);
    // rows_ is kept in the manager's relative order, so a binary search on list positions finds
    // the slot. With the manager's list [A, B, C, D] and rows [A, D], C (position 2) lands before
    // D, at row 1.
    const auto at = std::lower_bound(rows_.begin(), rows_.end(), index,
                                     [&](TDClass* row, int i) { return jobs.IndexOf(row) < i; });
    const int row = static_cast<int>(at - rows_.begin());
    beginInsertRows({}, row, row);
    rows_.insert(row, job);
    endInsertRows();
}

void JobListModel::changed(TDClass* job) {
    const int row = rowOf(job);
    if (row < 0) {
        // A change for a job not shown yet but present in the manager's list adds its row. A job
        // absent from both is ignored.
        if (manager_.jobs().IndexOf(job) >= 0) listed(job);
        return;
    }
    markChanged(job);
}

void JobListModel::forget(QObject* gone) {
    // The job is already being destroyed: it is found by its address as an object.
    for (TDClass* job : std::as_const(rows_)) {
        if (static_cast<QObject*>(job) != gone) continue;
        removeRow(job);
        return;
    }
}

void JobListModel::removeRow(const TDClass* job) {
    const int row = rowOf(job);
    if (row < 0) return;
    beginRemoveRows({}, row, row);
    rows_.removeAt(row);
    endRemoveRows();
    // Dropping the job from dirty_ keeps a removed job's pointer out of the next flush.
    dirty_.remove(const_cast<TDClass*>(job));
}

void JobListModel::markChanged(TDClass* job) {
    dirty_.insert(job);
    // Marks that arrive while the timer runs join the pending flush instead of restarting it, so a
    // steady stream of changes still flushes every 250 ms.
    if (!flushTimer_.isActive()) flushTimer_.start();
}

void JobListModel::markRunning() {
    for (TDClass* job : std::as_const(rows_))
        if (isRunning(*job)) markChanged(job);
}

void JobListModel::markAll() {
    for (TDClass* job : std::as_const(rows_))
        markChanged(job);
}

void JobListModel::flush() {
    if (dirty_.isEmpty()) return;
    QList<int> rows;
    rows.reserve(dirty_.size());
    for (TDClass* job : std::as_const(dirty_)) {
        // Jobs removed since they were marked have no row and are skipped.
        const int row = rowOf(job);
        if (row >= 0) rows.append(row);
    }
    dirty_.clear();
    std::sort(rows.begin(), rows.end());
    // Neighbouring rows go out as one range.
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        emit dataChanged(index(rows[i], 0), index(rows[j], kColumnCount - 1));
        i = j + 1;
    }
}

int JobListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int JobListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

TDClass* JobListModel::jobAt(int row) const {
    return row >= 0 && row < rows_.size() ? rows_.at(row) : nullptr;
}

int JobListModel::rowOf(const TDClass* job) const {
    return static_cast<int>(rows_.indexOf(const_cast<TDClass*>(job)));
}

qint64 JobListModel::elapsedSeconds(const TDClass& job) const {
    double days = std::max(job.ElapsedTime, 0.0);
    // Elapsed and start times are in days, and a running job adds the time since its last start.
    // For example, 0.01 stored plus 0.005 running gives 0.015 * 86400 = 1296 seconds.
    if (isRunning(job) && job.LastStartTime > 0) days += now_() - job.LastStartTime;
    return static_cast<qint64>(days * 86400);
}

qint64 JobListModel::speedOf(const TDClass& job) const {
    // While the speed limit holds data back, the share of the limit, not the burst.
    return isRunning(job) && job.controllerIfAny() ? manager_.shownSpeed(job) : -1;
}

QVariant JobListModel::display(const TDClass& job, int column) const {
    const std::shared_ptr<const TDataRec> settings = CurrentSettings();
    switch (column) {
        case kFilename:
            return job.FName;
        case kStatus:
            return job.StatusCaption();
        case kLength:
            if (isStream(job)) return DisplayFormats::PlayTime(qint64{job.StreamTime} * 1000);
            return job.FileLength < 0
                       ? QStringLiteral("?")
                       : DisplayFormats::SizeCell(job.FileLength, settings->ShowValuesIn);
        case kRead:
            if (isStream(job) && job.StreamRead > 0)
                return DisplayFormats::PlayTime(qint64{job.StreamRead} * 1000);
            return job.BytesRead <= 0
                       ? QString()
                       : DisplayFormats::SizeCell(job.BytesRead, settings->ShowValuesIn);
        case kPercent: {
            const int percent = percentOf(job);
            // Zero and the unknown -1 both leave the cell empty.
            return percent > 0 ? QString::number(percent) : QString();
        }
        case kSpeed: {
            const qint64 speed = speedOf(job);
            return speed >= 0 ? DisplayFormats::ShortSize(speed) : QString();
        }
        case kElapsed: {
            // Empty for a job never started (negative LastStartTime) that has no stored elapsed
            // time.
            if (job.LastStartTime < 0 && job.ElapsedTime <= 0) return QString();
            return DisplayFormats::TimeSpan(elapsedSeconds(job));
        }
        case kEstimated: {
            // Estimates are shown only for running jobs, and a missing estimate leaves the cell
            // empty.
            if (!isRunning(job)) return QString();
            const qint64 speed = speedOf(job);
            const std::optional<qint64> left =
                isStream(job)
                    ? DisplayFormats::StreamEstimateSeconds(qint64{job.StreamTime} * 1000,
                                                            qint64{job.StreamRead} * 1000,
                                                            job.BytesRead, speed)
                    : DisplayFormats::EstimateSeconds(job.FileLength, job.BytesRead, speed);
            return left ? DisplayFormats::TimeSpan(*left) : QString();
        }
        case kUrl:
            return job.URL();
        case kComment:
            return job.Comment;
        case kAdded: {
            const QDateTime added = dateTimeFromOle(job.Added);
            return job.Added > 0 && added.isValid()
                       ? QLocale().toString(added, QLocale::ShortFormat)
                       : QString();
        }
        default:
            return {};
    }
}

QVariant JobListModel::sortValue(const TDClass& job, int column) const {
    switch (column) {
        case kState:
            // State sorts by status kind, then unfinished before finished: status 2 gives 20, or
            // 21 when completed.
            return job.StatusKind * 10 + (job.Completed ? 1 : 0);
        case kLength:
            return job.FileLength;
        case kRead:
            return job.BytesRead;
        case kPercent:
            return percentOf(job);
        case kSpeed:
            return speedOf(job);
        case kElapsed:
            return elapsedSeconds(job);
        case kAdded:
            return job.Added;
        default:
            // Text columns sort on lowercased display text, so case is ignored. The cases above
            // return raw numbers, so those columns sort numerically rather than as text.
            return display(job, column).toString().toLower();
    }
}

QVariant JobListModel::data(const QModelIndex& index, int role) const {
    const TDClass* job = jobAt(index.row());
    // jobAt() already returns null for the -1 row of an invalid index.
    if (!job || !index.isValid()) return {};
    switch (role) {
        case Qt::DisplayRole:
            // The state column has no text; the delegate paints it from kJobRole.
            return index.column() == kState ? QVariant() : display(*job, index.column());
        case Qt::ToolTipRole:
            if (index.column() == kStatus && !job->ErrorText.isEmpty()) return job->ErrorText;
            if (index.column() == kUrl || index.column() == kComment)
                return display(*job, index.column());
            return {};
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(alignment(index.column()));
        case kJobRole:
            // The raw pointer travels in a void* QVariant, and the delegate casts it back to
            // TDClass.
            return QVariant::fromValue(static_cast<void*>(const_cast<TDClass*>(job)));
        case kPercentRole:
            return percentOf(*job);
        case kSortRole:
            return sortValue(*job, index.column());
        default:
            return {};
    }
}

QString JobListModel::caption(int column) {
    static const char* const kCaptions[] = {
        "",      "Filename",     "Status",         "Length", "Read",    "%",
        "Speed", "Elapsed time", "Estimated time", "URL",    "Comment", "Added"};
    // Column 0, the state column, has an empty caption.
    return column >= 0 && column < kColumnCount ? tr(kCaptions[column]) : QString();
}

int JobListModel::defaultWidth(int column) {
    // One width per column, in the order of the captions; out-of-range columns get 80.
    static const int kWidths[] = {37, 100, 70, 70, 70, 30, 60, 80, 80, 300, 300, 100};
    return column >= 0 && column < kColumnCount ? kWidths[column] : 80;
}

Qt::Alignment JobListModel::alignment(int column) {
    switch (column) {
        case kLength:
        case kRead:
        case kSpeed:
        case kElapsed:
        case kEstimated:
            return Qt::AlignRight | Qt::AlignVCenter;
        case kPercent:
            return Qt::AlignCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QVariant JobListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) return caption(section);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(alignment(section));
    return {};
}

Qt::ItemFlags JobListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return QAbstractTableModel::flags(index);
    return QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
}

QStringList JobListModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list"), QStringLiteral("text/plain")};
}

// Dragged out of the list: a finished download is its file, any other its address.
QMimeData* JobListModel::mimeData(const QModelIndexList& indexes) const {
    QList<QUrl> urls;
    QStringList lines;
    QList<int> seen;
    for (const QModelIndex& index : indexes) {
        // A multi-column selection yields one index per cell, so rows already seen are skipped.
        if (seen.contains(index.row())) continue;
        seen.append(index.row());
        const TDClass* job = jobAt(index.row());
        if (!job) continue;
        // A finished download's path is its folder and file name joined with no separator added
        // between them.
        const QUrl url =
            job->Completed ? QUrl::fromLocalFile(job->FFolder + job->FName) : QUrl(job->URL());
        urls.append(url);
        lines.append(job->Completed ? job->FFolder + job->FName : job->URL());
    }
    // No usable row means no drag data; otherwise the new object goes to the caller.
    if (urls.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    data->setUrls(urls);
    data->setText(lines.join(QLatin1Char('\n')));
    return data;
}

}  // namespace vantrel
