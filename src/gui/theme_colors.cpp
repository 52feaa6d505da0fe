/*
 * Derives the program's fixed colours from the palette in use. Whether a palette is dark is judged
 * from the lightness of its Base colour, and most accessors return one colour for light and one
 * for dark. tint and mix instead blend stored colours with the background. fromBgr and toBgr
 * convert the settings' packed colour values to and from QColor.
 */
#include "gui/theme_colors.h"

namespace vantrel {

namespace {

// Linear blend: share 0 gives a, 1 gives b and 0.5 the midpoint of each channel; the result is
// always opaque.
QColor mix(const QColor& a, const QColor& b, qreal share) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * share,
                            a.greenF() + (b.greenF() - a.greenF()) * share,
                            a.blueF() + (b.blueF() - a.blueF()) * share);
}

}  // namespace

QColor ThemeColors::fromBgr(quint32 value) {
    // The low byte is red: 0x123456 gives red 0x56, green 0x34 and blue 0x12, and toBgr packs the
    // same way back.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

quint32 ThemeColors::toBgr(const QColor& color) {
    const QColor rgb = color.toRgb();
    return quint32(rgb.red()) | quint32(rgb.green()) << 8 | quint32(rgb.blue()) << 16;
}

QColor ThemeColors::bandText(const QColor& band) {
    const QColor rgb = band.toRgb();
    // Rec. 601 weights: green looks brighter than red, red than blue.
    const int brightness = (299 * rgb.red() + 587 * rgb.green() + 114 * rgb.blue()) / 1000;
    return brightness < 150 ? QColor(Qt::white) : QColor(Qt::black);
}

bool ThemeColors::dark() const {
    return palette_.color(QPalette::Base).lightness() < 128;
}

QColor ThemeColors::tint(const QColor& light, const QColor& background) const {
    // On a light background each channel is multiplied by the background's, so a red of 200 over a
    // background red of 240 gives 188.
    if (background.lightness() >= 128) {
        // Merged with the background: on white it is the colour itself.
        return QColor(light.red() * background.red() / 255,
                      light.green() * background.green() / 255,
                      light.blue() * background.blue() / 255);
    }
    // A pale tint on a dark background would glare: keep the hue at full strength and lay a
    // quarter of it over the background.
    QColor strong = QColor::fromHsl(light.hslHue(), 200, 128);
    // A grey has no hue (hslHue returns -1), so a middle grey is used instead.
    if (light.hslHue() < 0) strong = QColor(128, 128, 128);
    return mix(background, strong, 0.28);
}

QColor ThemeColors::progressBar() const {
    return tint(fromBgr(0xB7FFB7));
}

QColor ThemeColors::progressBarSelected() const {
    // Used as given, with no tint, so it is the same on light and dark palettes.
    return fromBgr(0xFF2BA0);
}

QColor ThemeColors::logRow(int code) const {
    switch (code) {
        case 1:
            return tint(fromBgr(0xFADCDC));
        case 2:
            return tint(fromBgr(0xDCFADC));
        case 78:
            return tint(fromBgr(0xDCFAFA));
        case 79:
            return tint(fromBgr(0xDCDCFA));
        default:
            // Any other code returns an invalid QColor.
            return {};
    }
}

QColor ThemeColors::done() const {
    return dark() ? QColor(0x4c, 0xb0, 0x50) : QColor(0x2e, 0x8b, 0x3a);
}
QColor ThemeColors::running() const {
    return dark() ? QColor(0x4a, 0x9e, 0xf0) : QColor(0x1c, 0x71, 0xd8);
}
QColor ThemeColors::warning() const {
    return dark() ? QColor(0xf0, 0xa0, 0x30) : QColor(0xd9, 0x7a, 0x00);
}
QColor ThemeColors::stopped() const {
    return dark() ? QColor(0xe0, 0x5a, 0x4f) : QColor(0xc0, 0x1c, 0x28);
}
QColor ThemeColors::schedule() const {
    return dark() ? QColor(0xa0, 0x7c, 0xe0) : QColor(0x81, 0x3d, 0x9c);
}
QColor ThemeColors::queue() const {
    return dark() ? QColor(0x5a, 0x70, 0x90) : QColor(0x3d, 0x52, 0x70);
}
QColor ThemeColors::priority(int level) const {
    static const QColor light[] = {QColor(0x86, 0x86, 0x86), QColor(0x3d, 0x84, 0xa8),
                                   QColor(0x2e, 0x8b, 0x3a), QColor(0xd9, 0x7a, 0x00),
                                   QColor(0xc0, 0x1c, 0x28)};
    // Levels outside 0 to 4 are clamped to the ends of the table; a dark palette gets each one 40%
    // lighter.
    const QColor c = light[std::clamp(level, 0, 4)];
    return dark() ? c.lighter(140) : c;
}

QColor ThemeColors::mapLoaded() const {
    return dark() ? QColor(0x3c, 0x8c, 0xe0) : QColor(0x1c, 0x5f, 0xc0);
}
QColor ThemeColors::mapPartial() const {
    // 55% of the way from the loaded colour to the background.
    return mix(mapLoaded(), palette_.color(QPalette::Base), 0.55);
}
QColor ThemeColors::mapEmpty() const {
    // The background moved a tenth of the way toward the text colour.
    return mix(palette_.color(QPalette::Base), palette_.color(QPalette::Text), 0.10);
}
QColor ThemeColors::mapConnection() const {
    return dark() ? QColor(0xf0, 0xa0, 0x30) : QColor(0xe0, 0x6c, 0x00);
}

}  // namespace vantrel
