#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace vantrel {

class TMapClass;

// The Download Map's grid: the file drawn as cells, one block of bytes (of milliseconds for
// a stream) each, from 2 pixels off the top left corner, 8 pixels apart across and 10 down
// at the default font (`scale` follows the font). A grid with no room, a file of 0 bytes or
// of a size not known has no cells and divides by nothing.
class MapGrid {
public:
    // What a cell shows, as one character so that a row of states is a string to compare.
    enum State : char {
        kEmpty = '0',       // nothing of the block arrived
        kPartial = '1',     // some of it
        kLoaded = '2',      // all of it
        kConnection = '3',  // a connection is fetching inside it
    };

    MapGrid() = default;
    MapGrid(QSize area, qint64 size, bool stream, double scale = 1.0);

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // Bytes (milliseconds) per cell; 0 when there are no cells.
    qint64 block() const { return block_; }
    // The cells the file takes (never more than the grid has).
    int cellCount() const { return cells_; }
    QRect cellRect(int cell) const;

    // The state of every cell: `map` holds what arrived, `positions` where connections are.
    QString states(const TMapClass& map, const std::vector<qint64>& positions) const;

    // The legend: "1 Block = %s bytes" (seconds for a stream) with the block size.
    QString blockLegend() const;

private:
    int columns_ = 0;
    int rows_ = 0;
    int pitchX_ = 8;
    int pitchY_ = 10;
    int margin_ = 2;
    qint64 size_ = 0;
    qint64 block_ = 0;
    int cells_ = 0;
    bool stream_ = false;
};

}  // namespace vantrel
