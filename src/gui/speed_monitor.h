#pragma once

#include <QWidget>
#include <deque>

class QLabel;

namespace vantrel {

// pbxSpeed: the speed of all downloads as a graph, one column per SpeedInterval seconds,
// newest at the right, in the speed monitor's colours (DiagramStartColor to
// DiagramFinalColor, DiagramMainColor for the line, DiagramShadowColor behind).
class SpeedGraph : public QWidget {
    Q_OBJECT

public:
    explicit SpeedGraph(QWidget* parent = nullptr);

    // Bytes per second of each column, oldest first.
    void setColumns(const std::deque<qint64>& columns);
    // The four colours as the settings store them.
    void setColors(quint32 start, quint32 final, quint32 main, quint32 shadow);

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    QSize sizeHint() const override;

private:
    std::deque<qint64> columns_;
    QColor start_, final_, main_, shadow_;
};

// The speed monitor: the graph and, beside it, "Bytes read:" and "Current speed:" (or the
// average speed). A click on the figures switches between current and average speed.
class SpeedMonitor : public QWidget {
    Q_OBJECT

public:
    explicit SpeedMonitor(QWidget* parent = nullptr);

    SpeedGraph* graph() const { return graph_; }
    void setFigures(qint64 bytesRead, qint64 currentSpeed, qint64 averageSpeed);
    void setAverage(bool average);
    // The speed figure as shown, "12.5 M/s".
    QString speedText() const;
    bool average() const { return average_; }

signals:
    // The user switched between current and average speed (AverageSpeed).
    void averageToggled(bool average);
    void adjustRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showFigures();

    SpeedGraph* graph_;
    QWidget* panel_;
    QLabel* bytesCaption_;
    QLabel* bytes_;
    QLabel* speedCaption_;
    QLabel* speed_;
    qint64 bytesRead_ = 0, current_ = 0, averageSpeed_ = 0;
    bool average_ = false;
};

}  // namespace vantrel
