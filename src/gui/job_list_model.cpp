#include "gui/job_list_model.h"

#include <QLocale>

#include "common/message_table.h"
#include "engine/download_job.h"
#include "shell/download_manager.h"

namespace vantrel {

JobListModel::JobListModel(DownloadManager& manager, QObject* parent)
    : QAbstractTableModel(parent), manager_(manager) {
    // The list changes only through the manager, so a reset after each change keeps rows and
    // jobs in step whatever position the job took.
    const auto reset = [this] {
        beginResetModel();
        endResetModel();
    };
    connect(&manager_, &DownloadManager::jobListed, this, reset);

    connect(&manager_, &DownloadManager::jobChanged, this, &JobListModel::refresh);
}

int JobListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : manager_.jobs().Count();
}

int JobListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

TDClass* JobListModel::jobAt(int row) const {
    return row >= 0 && row < manager_.jobs().Count() ? manager_.jobs().Get(row) : nullptr;
}

int JobListModel::rowOf(const TDClass* job) const {
    return manager_.jobs().IndexOf(job);
}

QVariant JobListModel::data(const QModelIndex& index, int role) const {
    const TDClass* job = jobAt(index.row());
    if (!job || role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case kName:
            return job->FName;
        case kStatus:
            return job->StatusCaption();
        case kSize:
            return job->FileLength >= 0 ? QLocale().formattedDataSize(job->FileLength) : Msg(31);
        case kProgress:
            return job->FileLength > 0 ? QStringLiteral("%1 %").arg(
                                             100.0 * job->BytesRead / job->FileLength, 0, 'f', 1)
                                       : QString();
        case kAddress:
            return job->CurrentURL();
        default:
            return {};
    }
}

QVariant JobListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case kName:
            return Msg(74);
        case kStatus:
            return tr("Status");
        case kSize:
            return Msg(145);
        case kProgress:
            return tr("Progress");
        case kAddress:
            return Msg(75);
        default:
            return {};
    }
}

void JobListModel::refresh(TDClass* job) {
    const int row = rowOf(job);
    if (row >= 0) emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

}  // namespace vantrel
