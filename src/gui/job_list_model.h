#pragma once

#include <QAbstractTableModel>
#include <QSet>
#include <QTimer>

namespace vantrel {

class DownloadManager;
class TDClass;

// The download list (ProjectList) as rows of a table: one row per listed download that is
// not in the Trash Can, in the list's order. It reads the jobs of the manager and follows
// its signals: a new job is a row inserted where the list has it, a job that leaves is a row
// removed, and changed jobs are repainted together at most four times a second however
// often they change.
class JobListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        kState,
        kFilename,
        kStatus,
        kLength,
        kRead,
        kPercent,
        kSpeed,
        kElapsed,
        kEstimated,
        kUrl,
        kComment,
        kAdded,
        kColumnCount
    };
    enum Role {
        kJobRole = Qt::UserRole + 1,  // the TDClass*
        kPercentRole,                 // whole percent, -1 when not known
        kSortRole,                    // what the column sorts by
    };

    explicit JobListModel(DownloadManager& manager, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    TDClass* jobAt(int row) const;
    int rowOf(const TDClass* job) const;

    // The job's cells are to be repainted with the next batch.
    void markChanged(TDClass* job);
    // Every running job's cells (speed, times) are to be repainted.
    void markRunning();
    // Every row's cells (queue numbers or priorities changed).
    void markAll();
    // Builds every row anew (Ctrl+R).
    void rebuild();
    // The seconds the running jobs have run, read from the clock (tests set their own).
    void setNow(std::function<double()> now) { now_ = std::move(now); }

    // The column captions and widths of the list, at the default font.
    static QString caption(int column);
    static int defaultWidth(int column);
    static Qt::Alignment alignment(int column);

private:
    QVariant display(const TDClass& job, int column) const;
    QVariant sortValue(const TDClass& job, int column) const;
    void listed(TDClass* job);
    void changed(TDClass* job);
    void removeRow(const TDClass* job);
    void forget(QObject* job);
    void flush();
    qint64 elapsedSeconds(const TDClass& job) const;
    qint64 speedOf(const TDClass& job) const;

    DownloadManager& manager_;
    QList<TDClass*> rows_;
    QSet<TDClass*> dirty_;
    QTimer flushTimer_;
    std::function<double()> now_;
};

}  // namespace vantrel
