#pragma once

#include <QColor>
#include <QPalette>

namespace vantrel {

// The program's fixed colours, made to read on the palette in force: on a light palette
// they are as given, on a dark one they keep their hue and sit a little above the background.
class ThemeColors {
public:
    explicit ThemeColors(const QPalette& palette) : palette_(palette) {}

    // A colour stored as the settings store it: blue, green, red from the high byte down.
    static QColor fromBgr(quint32 value);
    static quint32 toBgr(const QColor& color);
    // The text on a band of colour `band` (a dialog's heading): white on a dark band, black on
    // a light one, judged by how bright the eye sees it.
    static QColor bandText(const QColor& band);

    bool dark() const;
    // `light` as it appears over `background` (a list row, a cell).
    QColor tint(const QColor& light, const QColor& background) const;
    QColor tint(const QColor& light) const { return tint(light, palette_.color(QPalette::Base)); }

    // The "%" bar and the Log View's rows by code.
    QColor progressBar() const;
    QColor progressBarSelected() const;
    QColor logRow(int code) const;  // invalid for a code without a colour

    // The images.
    QColor done() const;
    QColor running() const;
    QColor warning() const;
    QColor stopped() const;
    QColor schedule() const;
    QColor queue() const;
    QColor priority(int level) const;

    // The Download Map's cells.
    QColor mapLoaded() const;
    QColor mapPartial() const;
    QColor mapEmpty() const;
    QColor mapConnection() const;

private:
    QPalette palette_;
};

}  // namespace vantrel
