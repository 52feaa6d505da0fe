/*
 * Works out the Download Map's layout and contents. The constructor fixes everything from the
 * area, the file size and the font scale: how many columns and rows fit, how many bytes (or stream
 * milliseconds) one cell covers, and how many cells the file fills. cellRect and states then only
 * read that layout, so a new area or size needs a new MapGrid.
 */
#include "gui/map_grid.h"

#include <algorithm>
#include <cmath>

#include "common/display_formats.h"
#include "common/message_table.h"
#include "engine/download_map.h"

namespace vantrel {

MapGrid::MapGrid(QSize area, qint64 size, bool stream, double scale)
    : pitchX_(std::max(8, static_cast<int>(std::lround(8 * scale)))),
      pitchY_(std::max(10, static_cast<int>(std::lround(10 * scale)))),
      margin_(std::max(2, static_cast<int>(std::lround(2 * scale)))),
      size_(size),
      stream_(stream) {
    // One pixel and the margin are kept back before dividing into whole pitches: a width of 100 at
    // scale 1 gives (100 - 2 - 1) / 8 = 12 columns.
    columns_ = std::max(0, (area.width() - margin_ - 1) / pitchX_);
    rows_ = std::max(0, (area.height() - margin_ - 1) / pitchY_);
    const qint64 available = static_cast<qint64>(columns_) * rows_;
    if (available <= 0 || size <= 0) return;
    const qint64 minimum = 1024;  // bytes, or milliseconds of a stream
    // The block is at least 1024, large enough that the file fits the grid, and never larger than
    // the file. For 1,000,000 bytes on 60 cells it is 1,000,000 / 60 + 1 = 16,667, giving 60
    // cells; a 500-byte file gets one block of 500.
    block_ = std::min(std::max(minimum, size / available + 1), size);
    cells_ = static_cast<int>(std::min(available, (size + block_ - 1) / block_));
}

QRect MapGrid::cellRect(int cell) const {
    if (columns_ <= 0) return {};
    return {margin_ + cell % columns_ * pitchX_, margin_ + cell / columns_ * pitchY_, pitchX_ - 1,
            pitchY_ - 1};
}

QString MapGrid::states(const TMapClass& map, const std::vector<qint64>& positions) const {
    QString result(cells_, QChar(kEmpty));
    for (int cell = 0; cell < cells_; ++cell) {
        // The last block is cut at the file's end, so a short final cell asks only about bytes
        // that exist.
        const qint64 first = cell * block_;
        const qint64 last = std::min(first + block_, size_) - 1;
        switch (map.Classify(first, last)) {
            case TMapClass::kReceived:
                result[cell] = QChar(kLoaded);
                break;
            case TMapClass::kNone:
                // A block the map classes as empty still counts as partial when some received data
                // starts inside it; NextReceived below zero means nothing further arrived.
                if (map.NextReceived(first) < 0 || map.NextReceived(first) > last) break;
                [[fallthrough]];
            default:
                result[cell] = QChar(kPartial);
        }
    }
    // Connection marks overwrite the arrival states, and positions outside the file are skipped.
    for (qint64 position : positions) {
        if (position < 0 || position >= size_ || block_ <= 0) continue;
        const qint64 cell = position / block_;
        if (cell < cells_) result[static_cast<int>(cell)] = QChar(kConnection);
    }
    return result;
}

QString MapGrid::blockLegend() const {
    // A stream's block is in milliseconds and is shown as seconds.
    if (stream_)
        return MessageFill(309).s(QString::number(static_cast<double>(block_) / 1000.0)).text();
    return MessageFill(28).s(DisplayFormats::LongSize(block_)).text();
}

}  // namespace vantrel
