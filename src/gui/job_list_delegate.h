#pragma once

#include <QStyledItemDelegate>

namespace vantrel {

// Draws the two cells of the download list that are pictures: the state column (the state
// image and, when the column is wide enough, the priority, queue number or schedule image)
// and the "%" column's bar behind the number.
class JobListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit JobListDelegate(QObject* parent = nullptr);

    // UseDownloadQueue: the second image shows the place in the queue.
    void setQueueMode(bool on) { queueMode_ = on; }
    // HidePercentProgress.
    void setHideBar(bool hide) { hideBar_ = hide; }
    // ViewGridLines: a faint line under each row and between the columns.
    void setGridLines(bool on) { gridLines_ = on; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    void paintCell(QPainter* painter, const QStyleOptionViewItem& option,
                   const QModelIndex& index) const;

    bool queueMode_ = true;
    bool hideBar_ = false;
    bool gridLines_ = true;
    // Whether the cell being painted is in a selected row (paint() is not re-entered).
    mutable bool selectedRow_ = false;
};

}  // namespace vantrel
