#pragma once

#include <QPointer>
#include <QWidget>

#include "gui/map_grid.h"

class QLabel;

namespace vantrel {

class TDClass;

// pbMap: the selected download's file as a grid of cells (MapGrid). A refresh compares the
// cells' states with the ones drawn last and repaints only the cells that changed; a resize
// or another download draws the whole grid anew.
class DownloadMapView : public QWidget {
    Q_OBJECT

public:
    explicit DownloadMapView(QWidget* parent = nullptr);

    void setJob(TDClass* job);
    // Reads the job's map again and repaints what changed.
    void refresh();

    const MapGrid& grid() const { return grid_; }
    // The legend's texts: the block size and the percent complete.
    QString blockText() const { return grid_.blockLegend(); }
    int percent() const { return percent_; }
    // Cells repainted by the last refresh (all of them after a resize).
    int changedCells() const { return changed_; }

signals:
    void legendChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    QString currentStates() const;
    double scale() const;

    QPointer<TDClass> job_;
    MapGrid grid_;
    QString states_;
    int percent_ = 0;
    int changed_ = 0;
};

// The legend beside the map: what each cell colour means, the block size and the percent.
class MapLegend : public QWidget {
    Q_OBJECT

public:
    explicit MapLegend(DownloadMapView& map, QWidget* parent = nullptr);

private:
    void update();

    DownloadMapView& map_;
    QLabel* block_;
    QLabel* percent_;
};

}  // namespace vantrel
