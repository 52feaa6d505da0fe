#pragma once

#include <QDialog>
#include <array>

class QSpinBox;
class QToolButton;
class QWidget;

namespace vantrel {

class DialogHeader;

// "Speed Monitor color scheme": the speed monitor's four colours and its seconds per column.
// OK leaves the choice in `colors()` and `interval()` for the caller to store; "&Reset" asks
// first and then asks the caller (`resetConfirmed`) to restore the default colours at once, as
// a later Cancel does not undo it. Every question opens with `open()`.
class TdlgDiagColors : public QDialog {
    Q_OBJECT

public:
    // The colours as the settings store them, in the settings' order.
    struct Colors {
        quint32 start = 0;   // DiagramStartColor, the background's bottom
        quint32 final = 0;   // DiagramFinalColor, the background's top
        quint32 main = 0;    // DiagramMainColor
        quint32 shadow = 0;  // DiagramShadowColor
        bool operator==(const Colors&) const = default;
    };
    enum Row { kTop, kBottom, kMain, kShadow, kRowCount };

    TdlgDiagColors(const Colors& colors, int interval, QWidget* parent = nullptr);

    Colors colors() const;
    int interval() const;
    // Shows `colors` in the swatches (after a confirmed reset).
    void setColors(const Colors& colors);

    QToolButton* swatch(Row row) const { return swatches_[row]; }
    QToolButton* chooseButton(Row row) const { return choose_[row]; }
    QSpinBox* intervalBox() const { return interval_; }
    QWidget* band() const { return band_; }

    // Opens the colour dialog on a row's colour; its OK recolours the swatch.
    void chooseColor(Row row);
    // Asks "Do you want to restore the default settings?"; Yes emits `resetConfirmed`.
    void askReset();

signals:
    void resetConfirmed();

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintSwatch(Row row);
    void colorBand();

    std::array<QColor, kRowCount> colors_;
    std::array<QToolButton*, kRowCount> swatches_{};
    std::array<QToolButton*, kRowCount> choose_{};
    QWidget* band_;
    DialogHeader* header_;
    QSpinBox* interval_;
};

}  // namespace vantrel
