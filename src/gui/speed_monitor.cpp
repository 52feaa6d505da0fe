/*
 * `SpeedGraph` draws the latest speed columns as a filled line chart, with the newest column at
 * the right edge and the scale fitted to the largest visible value. `SpeedMonitor` places a panel
 * of figures above the graph. `setFigures` stores the byte count and both speeds, and
 * `showFigures` displays either the current or the average speed. Clicking the panel switches
 * between them and emits `averageToggled`; double-clicking the graph emits `adjustRequested`.
 */
#include "gui/speed_monitor.h"

#include <QFormLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "common/display_formats.h"
#include "gui/theme_colors.h"

namespace vantrel {

SpeedGraph::SpeedGraph(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pbxSpeed"));
    setToolTip(tr("Double-click to adjust Speed Monitor"));
    // The paint event fills the whole rectangle itself, so Qt does not need to clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The default colours are given in the same BGR form the settings use.
    setColors(0x1BC230, 0x05670D, 0x53F253, 0x011401);
}

QSize SpeedGraph::sizeHint() const {
    return {fontMetrics().averageCharWidth() * 40, fontMetrics().height() * 5};
}

void SpeedGraph::setColumns(const std::deque<qint64>& columns) {
    columns_ = columns;
    update();
}

void SpeedGraph::setColors(quint32 start, quint32 final, quint32 main, quint32 shadow) {
    start_ = ThemeColors::fromBgr(start);
    final_ = ThemeColors::fromBgr(final);
    main_ = ThemeColors::fromBgr(main);
    shadow_ = ThemeColors::fromBgr(shadow);
    update();
}

void SpeedGraph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), shadow_);
    // The width of one column in pixels: half an average character, but never below 2.
    const int step = std::max(2, fontMetrics().averageCharWidth() / 2);
    // A faint grid, as on a meter's face.
    p.setPen(QColor(main_.red(), main_.green(), main_.blue(), 40));
    // Grid lines fall at each quarter of the height; for example, a height of 80 gives lines at
    // 20, 40 and 60.
    for (int y = height() / 4; y < height(); y += height() / 4)
        p.drawLine(0, y, width(), y);
    if (columns_.empty()) return;

    // Two columns more than fit, so the line starts beyond the left edge. For example, width 200
    // and step 4 give 52; with 60 columns, `first` is 8.
    const int fit = width() / step + 2;
    const size_t first = columns_.size() > static_cast<size_t>(fit) ? columns_.size() - fit : 0;
    // The scale is the largest visible column but at least 1, which avoids dividing by zero;
    // all-zero columns draw flat along the bottom.
    const qint64 top = std::max<qint64>(
        1,
        *std::max_element(columns_.begin() + static_cast<std::ptrdiff_t>(first), columns_.end()));
    // The top column maps to y = height − 1 − (height − 3) = 2, keeping the peak 2 pixels below
    // the top edge.
    const qreal usable = height() - 3;
    QPainterPath line;
    QPainterPath area;
    // Places the first visible column so the last one lands exactly at `width()`.
    int x = width() - static_cast<int>(columns_.size() - first - 1) * step;
    area.moveTo(x, height());
    for (size_t i = first; i < columns_.size(); ++i, x += step) {
        const qreal y = height() - 1 - usable * static_cast<qreal>(columns_[i]) / top;
        if (i == first)
            line.moveTo(x, y);
        else
            line.lineTo(x, y);
        area.lineTo(x, y);
    }
    // After the loop `x` is one step past the last column, so `x - step` drops the area straight
    // down from the last point.
    area.lineTo(x - step, height());
    area.closeSubpath();
    // DiagramStartColor at the bottom of the graph, DiagramFinalColor at its top.
    QLinearGradient gradient(0, height(), 0, 0);
    gradient.setColorAt(0, start_);
    gradient.setColorAt(1, final_);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(area, gradient);
    p.setPen(QPen(main_, 1.5));
    p.drawPath(line);
}

void SpeedGraph::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only a left double-click asks for the colours dialog.
    if (event->button() == Qt::LeftButton) emit doubleClicked();
}

SpeedMonitor::SpeedMonitor(QWidget* parent)
    : QWidget(parent),
      graph_(new SpeedGraph(this)),
      panel_(new QWidget(this)),
      bytesCaption_(new QLabel(tr("Bytes read:"), panel_)),
      bytes_(new QLabel(panel_)),
      speedCaption_(new QLabel(panel_)),
      speed_(new QLabel(panel_)) {
    setObjectName(QStringLiteral("pnSpeed"));
    panel_->setObjectName(QStringLiteral("pnSpeedFigures"));
    panel_->setCursor(Qt::PointingHandCursor);
    // The filter catches the panel's clicks so they can toggle the speed shown.
    panel_->installEventFilter(this);
    auto* form = new QFormLayout(panel_);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(bytesCaption_, bytes_);
    form->addRow(speedCaption_, speed_);
    for (QLabel* label : {bytes_, speed_}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        label->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("9,999.99 M/s")));
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(panel_);
    layout->addWidget(graph_, 1);
    connect(graph_, &SpeedGraph::doubleClicked, this, &SpeedMonitor::adjustRequested);
    showFigures();
}

void SpeedMonitor::setFigures(qint64 bytesRead, qint64 currentSpeed, qint64 averageSpeed) {
    bytesRead_ = bytesRead;
    current_ = currentSpeed;
    averageSpeed_ = averageSpeed;
    showFigures();
}

void SpeedMonitor::setAverage(bool average) {
    average_ = average;
    showFigures();
}

// Below 1000 the suffix is " B/s"; otherwise only "/s" is appended to the size text.
void SpeedMonitor::showFigures() {
    speedCaption_->setText(average_ ? tr("Average speed:") : tr("Current speed:"));
    bytes_->setText(DisplayFormats::ShortSize(bytesRead_).trimmed());
    const qint64 speed = average_ ? averageSpeed_ : current_;
    speed_->setText(DisplayFormats::ShortSize(speed).trimmed() +
                    (speed < 1000 ? QStringLiteral(" B/s") : QStringLiteral("/s")));
    panel_->setToolTip(tr("Click to switch between current and average speed"));
}

QString SpeedMonitor::speedText() const {
    return speed_->text();
}

bool SpeedMonitor::eventFilter(QObject* watched, QEvent* event) {
    // Toggles on release rather than press. Returning true means the panel never sees the click
    // itself.
    if (watched == panel_ && event->type() == QEvent::MouseButtonRelease) {
        setAverage(!average_);
        emit averageToggled(average_);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vantrel
