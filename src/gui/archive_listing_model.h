#pragma once

#include <QAbstractTableModel>
#include <QList>

#include "archive/archive_entry.h"

namespace vantrel {

// The files of an archive listing as a table with a check box per file: path, size, date and
// time, ratio, packed size and attributes. Every file starts picked. The sort role gives each
// column's raw value, so that a proxy sorts sizes and dates as numbers.
class ArchiveListingModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { kPath, kSize, kDateTime, kRatio, kPacked, kAttributes, kColumnCount };
    static constexpr int kSortRole = Qt::UserRole + 1;

    explicit ArchiveListingModel(QList<ArchiveEntry> files, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setAllPicked(bool picked);
    // Rows of the picked files, in listing order.
    QList<qsizetype> picked() const;
    qint64 pickedPacked() const;

    // The texts of the columns, shown as they are for any file.
    static QString sizeText(qint64 bytes);
    static QString ratioText(const ArchiveEntry& entry);
    static QString dateTimeText(const DosDateTime& value);
    static QString attributesText(const ArchiveEntry& entry);

signals:
    void pickedChanged();

private:
    QList<ArchiveEntry> files_;
    QList<bool> picked_;
};

}  // namespace vantrel
