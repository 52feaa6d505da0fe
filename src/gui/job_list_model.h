#pragma once

#include <QAbstractTableModel>

namespace vantrel {

class DownloadManager;
class TDClass;

// The download list as rows of a table: name, status, size, progress and address. It reads
// the jobs of the manager and follows its signals; it keeps no state of its own.
class JobListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { kName, kStatus, kSize, kProgress, kAddress, kColumnCount };

    explicit JobListModel(DownloadManager& manager, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    TDClass* jobAt(int row) const;
    int rowOf(const TDClass* job) const;

private:
    void refresh(TDClass* job);

    DownloadManager& manager_;
};

}  // namespace vantrel
