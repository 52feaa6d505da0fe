/*
 * Draws a download's received data as a grid of coloured cells and keeps a legend beside it.
 * rebuild() lays out a new MapGrid from the widget size, the job's length (or stream time) and a
 * font-based scale, and takes a full state string. refresh() recomputes that string and
 * invalidates only the cells whose character changed. Each character of states_ is one cell, and
 * cellColor turns it into a theme colour when painting. legendChanged links MapLegend to the view,
 * which then reads back the grid, block text and percent.
 */
#include "gui/download_map_view.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>

#include "common/display_formats.h"
#include "common/message_table.h"
#include "engine/download_job.h"
#include "engine/download_map.h"
#include "engine/segment_controller.h"
#include "engine/vt_client.h"
#include "gui/theme_colors.h"
#include "protocols/protocol.h"

namespace vantrel {

namespace {

// Any character that is not one of the three known states paints as an empty cell.
QColor cellColor(QChar state, const ThemeColors& colors) {
    switch (state.toLatin1()) {
        case MapGrid::kLoaded:
            return colors.mapLoaded();
        case MapGrid::kPartial:
            return colors.mapPartial();
        case MapGrid::kConnection:
            return colors.mapConnection();
        default:
            return colors.mapEmpty();
    }
}

}  // namespace

DownloadMapView::DownloadMapView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pbMap"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(60, 40);
}

void DownloadMapView::setJob(TDClass* job) {
    job_ = job;
    rebuild();
}

double DownloadMapView::scale() const {
    // The cells grow with the font: 8 x 10 pixels at a 13-pixel line.
    return std::max(1.0, fontMetrics().height() / 13.0);
}

void DownloadMapView::rebuild() {
    qint64 size = -1;
    bool stream = false;
    if (job_) {
        // A streaming job with a known duration is mapped by time in milliseconds instead of
        // bytes; without a job the size stays -1.
        stream = isStreamingProtocol(job_->Protocol) && job_->StreamTime > 0;
        size = stream ? static_cast<qint64>(job_->StreamTime) * 1000 : job_->FileLength;
    }
    grid_ = MapGrid(this->size(), size, stream, scale());
    states_ = currentStates();
    // After a rebuild every cell counts as changed.
    changed_ = static_cast<int>(states_.size());
    QWidget::update();
    emit legendChanged();
}

QString DownloadMapView::currentStates() const {
    if (!job_ || grid_.cellCount() == 0) return {};
    TMapClass received;
    std::vector<qint64> positions;
    if (job_->Completed) {
        received.Add(grid_.block() * grid_.cellCount(), 0);
    } else if (const SegmentController* controller = job_->controllerIfAny()) {
        // With a segment controller, its map gives the received ranges, and each connection's
        // NextPos is passed on as that connection's position.
        received.CopyFrom(controller->map());
        for (const auto& connection : controller->connections())
            positions.push_back(connection->NextPos);
    } else {
        received.Add(job_->BytesRead, 0);
    }
    return grid_.states(received, positions);
}

void DownloadMapView::refresh() {
    if (!job_) return;
    const qint64 size = job_->FileLength;
    // When a length has appeared or disappeared since the last layout, the grid is rebuilt instead
    // of compared cell by cell.
    if ((size > 0 && grid_.cellCount() == 0) || (size <= 0 && grid_.cellCount() > 0)) {
        rebuild();
        return;
    }
    const QString now = currentStates();
    changed_ = 0;
    for (int i = 0; i < now.size(); ++i) {
        // Cells beyond the old string's length always count as changed; only their rectangles are
        // invalidated, not the whole widget.
        if (i < states_.size() && states_.at(i) == now.at(i)) continue;
        QWidget::update(grid_.cellRect(i));
        ++changed_;
    }
    states_ = now;
    // An unknown percent counts as 0, and the legend is signalled only when the value changes.
    const int percent = DisplayFormats::Percent(job_->BytesRead, job_->FileLength).value_or(0);
    if (percent != percent_) {
        percent_ = percent;
        emit legendChanged();
    }
}

void DownloadMapView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const ThemeColors colors(palette());
    // Clears only the exposed rectangle, then fills just the cells that meet the update region.
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    for (int i = 0; i < states_.size(); ++i) {
        const QRect cell = grid_.cellRect(i);
        if (!event->region().intersects(cell)) continue;
        painter.fillRect(cell, cellColor(states_.at(i), colors));
    }
}

void DownloadMapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    rebuild();
}

void DownloadMapView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) rebuild();
    // A palette change keeps the layout and only repaints with the new colours.
    if (event->type() == QEvent::PaletteChange) QWidget::update();
}

MapLegend::MapLegend(DownloadMapView& map, QWidget* parent)
    : QWidget(parent), map_(map), block_(new QLabel(this)), percent_(new QLabel(this)) {
    setObjectName(QStringLiteral("pnLegend"));
    auto* layout = new QGridLayout(this);
    const ThemeColors colors(palette());
    const std::pair<QColor, QString> keys[] = {
        {colors.mapLoaded(), tr("Loaded")},
        {colors.mapPartial(), tr("Incomplete")},
        {colors.mapEmpty(), tr("Empty")},
        {colors.mapConnection(), tr("Connection")},
    };
    int row = 0;
    for (const auto& [color, text] : keys) {
        auto* swatch = new QLabel(this);
        // Each swatch is three quarters of a text line high and is built at device resolution so
        // it stays sharp on high-density screens.
        const int side = fontMetrics().height() * 3 / 4;
        QPixmap pixmap(QSize(side, side) * devicePixelRatioF());
        pixmap.setDevicePixelRatio(devicePixelRatioF());
        pixmap.fill(color);
        swatch->setPixmap(pixmap);
        layout->addWidget(swatch, row, 0);
        layout->addWidget(new QLabel(text, this), row++, 1);
    }
    layout->addWidget(block_, row++, 0, 1, 2);
    layout->addWidget(percent_, row++, 0, 1, 2);
    layout->setRowStretch(row, 1);
    layout->setColumnStretch(1, 1);
    connect(&map_, &DownloadMapView::legendChanged, this, &MapLegend::update);
    update();
}

void MapLegend::update() {
    // Without cells (no job or no size) both texts are cleared.
    const bool any = map_.grid().cellCount() > 0;
    block_->setText(any ? map_.blockText() : QString());
    percent_->setText(any ? QString::number(map_.percent()) + Msg(29) : QString());
}

}  // namespace vantrel
