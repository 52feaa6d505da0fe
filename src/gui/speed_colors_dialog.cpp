/*
 * Edits the speed monitor's four colours and its check interval. The `kRows` table drives a grid
 * of label, swatch and "..." button for each `Row`, above a spin box for the interval. `colors_`
 * holds the colours as `QColor`; they are converted from and back to the settings' BGR values
 * through `ThemeColors`. The colour dialog and the reset question both open with `open()` and act
 * through callbacks. Reset only emits `resetConfirmed`, and the caller is expected to answer with
 * `setColors`. The header band and the swatches take colours from the palette and are redrawn when
 * it changes.
 */
#include "gui/speed_colors_dialog.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/message_table.h"
#include "gui/dialog_header.h"
#include "gui/theme_colors.h"

namespace vantrel {

namespace {

// `name` forms the object names "lbl", "shp" and "btn" plus the stem. Labels are marked in the
// class's translation context so that `tr()` in the constructor finds them.
struct RowText {
    const char* name;  // the object name's stem
    const char* label;
};
// The entries must follow the `Row` order (kTop, kBottom, kMain, kShadow), because row i here is
// `Row` i everywhere else.
constexpr RowText kRows[TdlgDiagColors::kRowCount] = {
    {"BackTop", QT_TRANSLATE_NOOP("vantrel::TdlgDiagColors", "Background top color:")},
    {"BackBottom", QT_TRANSLATE_NOOP("vantrel::TdlgDiagColors", "Background bottom color:")},
    {"Main", QT_TRANSLATE_NOOP("vantrel::TdlgDiagColors", "Diagram main color:")},
    {"Shadow", QT_TRANSLATE_NOOP("vantrel::TdlgDiagColors", "Diagram shadow color:")},
};

}  // namespace

TdlgDiagColors::TdlgDiagColors(const Colors& colors, int interval, QWidget* parent)
    : QDialog(parent),
      band_(new QWidget(this)),
      header_(new DialogHeader(tr("Speed Monitor"), tr("Please configure Speed Monitor colors"),
                               band_)),
      interval_(new QSpinBox(this)) {
    setObjectName(QStringLiteral("dlgDiagColors"));
    setWindowTitle(tr("Speed Monitor color scheme"));
    band_->setObjectName(QStringLiteral("pnHeader"));
    band_->setAutoFillBackground(true);
    auto* bandLayout = new QVBoxLayout(band_);
    const int unit = fontMetrics().averageCharWidth();
    bandLayout->setContentsMargins(2 * unit, unit, 2 * unit, unit);
    bandLayout->addWidget(header_);

    auto* grid = new QGridLayout;
    // Each swatch icon is ten average characters wide and one text line high.
    const QSize swatchSize(unit * 10, fontMetrics().height());
    for (int row = 0; row < kRowCount; ++row) {
        auto* label = new QLabel(tr(kRows[row].label), this);
        label->setObjectName(QStringLiteral("lbl") + QLatin1String(kRows[row].name));
        auto* swatch = new QToolButton(this);
        swatch->setObjectName(QStringLiteral("shp") + QLatin1String(kRows[row].name));
        swatch->setIconSize(swatchSize);
        swatch->setAutoRaise(true);
        swatch->setCursor(Qt::PointingHandCursor);
        auto* choose = new QToolButton(this);
        choose->setObjectName(QStringLiteral("btn") + QLatin1String(kRows[row].name));
        choose->setText(QStringLiteral("..."));
        choose->setToolTip(tr("Choose the color"));
        label->setBuddy(choose);
        swatches_[row] = swatch;
        choose_[row] = choose;
        // The row is captured by value, so each lambda always reopens its own row.
        const auto which = static_cast<Row>(row);
        connect(swatch, &QToolButton::clicked, this, [this, which] { chooseColor(which); });
        connect(choose, &QToolButton::clicked, this, [this, which] { chooseColor(which); });
        grid->addWidget(label, row, 0);
        grid->addWidget(swatch, row, 1);
        grid->addWidget(choose, row, 2);
    }
    auto* intervalLabel = new QLabel(tr("Speed check interval, sec:"), this);
    intervalLabel->setObjectName(QStringLiteral("lblInterval"));
    interval_->setObjectName(QStringLiteral("edtInterval"));
    // The spin box allows 1 to 5 seconds. A stored value outside that range is clamped first, so 0
    // shows as 1 and 9 as 5.
    interval_->setRange(1, 5);
    interval_->setValue(std::clamp(interval, 1, 5));
    interval_->setMinimumWidth(interval_->sizeHint().width() + unit * 2);
    intervalLabel->setBuddy(interval_);
    grid->addWidget(intervalLabel, kRowCount, 0);
    grid->addWidget(interval_, kRowCount, 1, Qt::AlignLeft);
    // Column 3 is empty and stretches, which takes up extra width and keeps the first three
    // columns at their natural sizes.
    grid->setColumnStretch(3, 1);
    grid->setVerticalSpacing(unit);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    // In ResetRole the button neither accepts nor rejects the dialog; its only effect is
    // `askReset`.
    QPushButton* reset = buttons->addButton(tr("&Reset"), QDialogButtonBox::ResetRole);
    reset->setObjectName(QStringLiteral("btnReset"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(reset, &QPushButton::clicked, this, &TdlgDiagColors::askReset);

    auto* body = new QVBoxLayout;
    // Only the body gets the style's margins; the outer layout has none, so the band runs edge to
    // edge.
    const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    body->setContentsMargins(margin, margin, margin, margin);
    body->addLayout(grid);
    body->addSpacing(unit);
    body->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(band_);
    layout->addLayout(body);
    // The dialog cannot be resized; its size always follows its contents.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setColors(colors);
    colorBand();
}

// The order of `Colors` is start, final, main, shadow, so the bottom colour goes first and the top
// colour second.
TdlgDiagColors::Colors TdlgDiagColors::colors() const {
    return {ThemeColors::toBgr(colors_[kBottom]), ThemeColors::toBgr(colors_[kTop]),
            ThemeColors::toBgr(colors_[kMain]), ThemeColors::toBgr(colors_[kShadow])};
}

int TdlgDiagColors::interval() const {
    return interval_->value();
}

// `final` is the top of the background and `start` the bottom. All four swatches are repainted.
void TdlgDiagColors::setColors(const Colors& colors) {
    colors_[kTop] = ThemeColors::fromBgr(colors.final);
    colors_[kBottom] = ThemeColors::fromBgr(colors.start);
    colors_[kMain] = ThemeColors::fromBgr(colors.main);
    colors_[kShadow] = ThemeColors::fromBgr(colors.shadow);
    for (int row = 0; row < kRowCount; ++row)
        paintSwatch(static_cast<Row>(row));
}

// The pixmap is scaled by the device pixel ratio so the swatch stays sharp; for example, 70×16 at
// ratio 2 becomes 140×32 pixels. The half-pixel inset makes the 1-pixel border fall on pixel
// centres. The tool tip shows the colour as uppercase hex, such as "#1BC230".
void TdlgDiagColors::paintSwatch(Row row) {
    QToolButton* swatch = swatches_[row];
    const QSize size = swatch->iconSize();
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(colors_[row]);
    painter.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 3, 3);
    painter.end();
    swatch->setIcon(QIcon(pixmap));
    swatch->setToolTip(colors_[row].name(QColor::HexRgb).toUpper());
}

// `colorSelected` fires only when the colour dialog's OK is pressed, so Cancel leaves the colour
// and swatch unchanged. The dialog deletes itself on close.
void TdlgDiagColors::chooseColor(Row row) {
    auto* dialog = new QColorDialog(colors_[row], this);
    dialog->setObjectName(QStringLiteral("dlgColor"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QColorDialog::colorSelected, this, [this, row](const QColor& color) {
        colors_[row] = color;
        paintSwatch(row);
    });
    dialog->open();
}

// The answer arrives through `finished`; only Yes emits. The colours shown here are not changed by
// this method.
void TdlgDiagColors::askReset() {
    auto* box = new QMessageBox(QMessageBox::Question, windowTitle(), Msg(305),
                                QMessageBox::Yes | QMessageBox::No, this);
    box->setObjectName(QStringLiteral("dlgResetColors"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this](int answer) {
        if (answer == QMessageBox::Yes) emit resetConfirmed();
    });
    box->open();
}

// The band and the swatch borders are built from palette colours, so a palette change, such as a
// theme switch, rebuilds both.
void TdlgDiagColors::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        colorBand();
        for (int row = 0; row < kRowCount; ++row)
            paintSwatch(static_cast<Row>(row));
    }
}

// The band's background takes the active Highlight colour, and its text and placeholder take a
// readable colour from `bandText`. The header inside the band inherits this palette.
void TdlgDiagColors::colorBand() {
    const QColor color = palette().color(QPalette::Active, QPalette::Highlight);
    const QColor text = ThemeColors::bandText(color);
    QPalette bandPalette = band_->palette();
    bandPalette.setColor(QPalette::Window, color);
    bandPalette.setColor(QPalette::WindowText, text);
    bandPalette.setColor(QPalette::PlaceholderText, text);
    band_->setPalette(bandPalette);
}

}  // namespace vantrel
