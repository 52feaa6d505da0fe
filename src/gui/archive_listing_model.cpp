/*
 * Serves an archive's entries to views as a six-column table, with a check box in the path column
 * backed by a parallel list of flags. data() answers the display and tooltip roles with text from
 * the static helpers and kSortRole with raw values, so a sort proxy compares values instead of
 * strings. setData and setAllPicked are the only writers of the flags, and both emit
 * pickedChanged, after which picked() and pickedPacked() reflect the change.
 */
#include "gui/archive_listing_model.h"

#include <QLocale>

#include "common/message_table.h"

namespace vantrel {

// files_ is declared before picked_, so it is moved in first and picked_ is sized from it; every
// file starts checked.
ArchiveListingModel::ArchiveListingModel(QList<ArchiveEntry> files, QObject* parent)
    : QAbstractTableModel(parent), files_(std::move(files)), picked_(files_.size(), true) {}

int ArchiveListingModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(files_.size());
}

int ArchiveListingModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QString ArchiveListingModel::sizeText(qint64 bytes) {
    // Digit grouping of the byte count in the current locale, e.g. 1234567 as 1,234,567 in
    // English.
    return QLocale().toString(bytes);
}

QString ArchiveListingModel::ratioText(const ArchiveEntry& entry) {
    // A size of zero or less would divide by zero, so it shows a dash; otherwise the packed size
    // is a rounded percentage of the size, e.g. 300 of 1000 bytes gives 30%, and a file that grew
    // shows more than 100%.
    if (entry.size <= 0) return QStringLiteral("-");
    return QStringLiteral("%1%").arg(
        qRound(100.0 * static_cast<double>(entry.packed) / static_cast<double>(entry.size)));
}

QString ArchiveListingModel::dateTimeText(const DosDateTime& value) {
    const auto day = value.day();
    const auto clock = value.clock();
    // The cell stays empty when either the date part or the time part is missing.
    if (!day || !clock) return {};
    return day->toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ') +
           clock->toString(QStringLiteral("HH:mm:ss"));
}

QString ArchiveListingModel::attributesText(const ArchiveEntry& entry) {
    const quint32 a = entry.attributes;
    // For a Unix mode the text starts with every permission and blanks each one whose bit is
    // clear, e.g. 0100644 gives -rw-r--r--; the file type 0120000 puts an l first.
    if (entry.unixMode) {
        QString text = QStringLiteral("-rwxrwxrwx");
        if ((a & 0170000) == 0120000) text[0] = QLatin1Char('l');
        for (int bit = 0; bit < 9; ++bit)
            if (!(a & (1u << (8 - bit)))) text[bit + 1] = QLatin1Char('-');
        return text;
    }
    // DOS: read-only, hidden, system, archive.
    QString text;
    // DOS attributes become letters only for the bits set, e.g. 0x21 gives RA; any other bit is
    // ignored.
    if (a & 0x01) text += QLatin1Char('R');
    if (a & 0x02) text += QLatin1Char('H');
    if (a & 0x04) text += QLatin1Char('S');
    if (a & 0x20) text += QLatin1Char('A');
    return text;
}

QVariant ArchiveListingModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= files_.size()) return {};
    const ArchiveEntry& e = files_[index.row()];
    const int column = index.column();
    // The check box exists only in the path column.
    if (role == Qt::CheckStateRole && column == kPath)
        return picked_[index.row()] ? Qt::Checked : Qt::Unchecked;
    // Number columns align right; path, date and attributes stay left.
    if (role == Qt::TextAlignmentRole && column != kPath && column != kDateTime &&
        column != kAttributes)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == kSortRole) {
        switch (column) {
            case kPath:
                return e.path;
            case kSize:
                return e.size;
            case kDateTime:
                // The date goes in the high 16 bits and the time in the low 16, so one number
                // orders whole timestamps, each DOS field packing its most significant part first.
                return (quint32(e.modified.date) << 16) | e.modified.time;
            case kRatio:
                // Files of size zero sort as ratio 0, matching the dash they show.
                return e.size > 0 ? double(e.packed) / double(e.size) : 0.0;
            case kPacked:
                return e.packed;
            default:
                return e.attributes;
        }
    }
    // Tooltips repeat the display text, so a path elided in the middle can be read in full.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (column) {
        case kPath:
            return e.path;
        case kSize:
            return sizeText(e.size);
        case kDateTime:
            return dateTimeText(e.modified);
        case kRatio:
            return ratioText(e);
        case kPacked:
            return sizeText(e.packed);
        default:
            return attributesText(e);
    }
}

bool ArchiveListingModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Anything other than a check change in the path column is refused.
    if (!index.isValid() || index.column() != kPath || role != Qt::CheckStateRole) return false;
    // Any value other than Checked, PartiallyChecked included, clears the pick.
    picked_[index.row()] = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit pickedChanged();
    return true;
}

Qt::ItemFlags ArchiveListingModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // ItemIsUserCheckable lets the view toggle the box; nothing becomes editable.
    if (index.column() == kPath) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ArchiveListingModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // Headers come from the message table in column order: kPath takes Msg(144), and kAttributes
    // takes Msg(149).
    return Msg(144 + section);
}

void ArchiveListingModel::setAllPicked(bool picked) {
    picked_.fill(picked);
    // One dataChanged covers the whole path column; it is skipped for an empty list, where no
    // valid index exists, but pickedChanged still fires.
    if (!files_.isEmpty()) emit dataChanged(index(0, kPath), index(rowCount() - 1, kPath));
    emit pickedChanged();
}

QList<qsizetype> ArchiveListingModel::picked() const {
    QList<qsizetype> rows;
    // Rows are source rows in listing order, unaffected by any proxy sorting.
    for (qsizetype i = 0; i < picked_.size(); ++i)
        if (picked_[i]) rows.append(i);
    return rows;
}

qint64 ArchiveListingModel::pickedPacked() const {
    qint64 total = 0;
    for (qsizetype i = 0; i < picked_.size(); ++i)
        if (picked_[i]) total += files_[i].packed;
    return total;
}

}  // namespace vantrel
