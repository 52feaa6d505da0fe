/*
 * Implements a frameless floating drop target that accepts dragged items, lists running downloads
 * in its tooltip and offers a context menu of commands. setType chooses one of its faces: small
 * and large draw an icon, while dynamic draws a speed graph from setSpeed's samples, with start
 * and stop buttons in its top band. The owner feeds it through setState, setSpeed and
 * setRunningDownloads, and it answers with signals such as command, dropped, startClicked,
 * stopClicked and typeChosen. Transparency is shown as window opacity and is driven by one timer
 * that steps shownTransparency_ toward fadeTarget_ for fading in, fading out and hover.
 */
#include "gui/drop_box.h"

#include <QActionGroup>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QSpinBox>
#include <QToolTip>
#include <QWidgetAction>
#include <QWindow>

#include "capture/drop_payload.h"
#include "common/message_table.h"
#include "common/settings_record.h"

namespace vantrel {

namespace {

// With a step of 2 points, a full fade from 100 to 0 takes 50 ticks, about half a second.
constexpr int kFadeInterval = 10;  // ms
constexpr int kBand = 12;          // the dynamic box's top band
// The start and stop buttons of the dynamic face both have this size.
constexpr QSize kButton(13, 7);

// A colour of the settings (stored as 0x00BBGGRR).
QColor settingsColor(quint32 bgr) {
    // With 0x000000FF the result is red 255, green 0, blue 0.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// The hover fade's step for a box of this transparency.
int hoverStep(int transparency) {
    // More transparent boxes fade faster on hover: 30 gives 2 points per tick, 50 gives 3 and 80
    // gives 4.
    return transparency < 40 ? 2 : transparency < 70 ? 3 : 4;
}

}  // namespace

TdlgDropBox::TdlgDropBox(QWidget* parent) : QWidget(parent) {
    qRegisterMetaType<DropPayload>();
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
    // On a Wayland platform the stay-on-top hint is left out; everywhere else it is added.
    if (!windowSystemPlacesWindows()) flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setAcceptDrops(true);
    setWindowTitle(Msg(301));
    setObjectName(QStringLiteral("dlgDropBox"));
    setType(kDynamic);
    fadeTimer_.setInterval(kFadeInterval);
    connect(&fadeTimer_, &QTimer::timeout, this, &TdlgDropBox::stepFade);
    buildMenu();
}

bool TdlgDropBox::windowSystemPlacesWindows() {
    // Any platform name starting with "wayland" counts; there, opacity is not applied, fades jump,
    // the transparency menu row is left out and moves go through startSystemMove.
    return QGuiApplication::platformName().startsWith(QLatin1StringView("wayland"));
}

QSize TdlgDropBox::sizeOfType(int type) {
    // Every type other than small, including none, gets the wide 102x42 size.
    return type == kSmall ? QSize(42, 42) : QSize(102, 42);
}

void TdlgDropBox::setType(int type) {
    // Any other value, kNone included, falls back to dynamic, so type_ is only ever small, large
    // or dynamic.
    type_ = type == kSmall || type == kLarge ? type : kDynamic;
    setFixedSize(sizeOfType(type_));
    update();
}

QPoint TdlgDropBox::keptOnScreen(QPoint position, QSize size, const QRect& screen) {
    // A point at or past the right or bottom edge is pulled back so the whole box fits with one
    // pixel to spare, and one left of or above the screen snaps to its edge. A point inside the
    // screen stays, even if the box then overhangs. With a screen 1920 wide at 0 and a box 102
    // wide, x 2000 becomes 1920 - 102 - 1 = 1817.
    if (position.x() - screen.left() >= screen.width())
        position.setX(screen.left() + screen.width() - size.width() - 1);
    if (position.x() < screen.left()) position.setX(screen.left());
    if (position.y() - screen.top() >= screen.height())
        position.setY(screen.top() + screen.height() - size.height() - 1);
    if (position.y() < screen.top()) position.setY(screen.top());
    return position;
}

// --- Transparency and fading ------------------------------------------------------------

void TdlgDropBox::setTransparency(int percent) {
    transparency_ = std::clamp(percent, 0, 100);
    // During a fade the value is only stored, and the running fade keeps its old target.
    if (!fadeTimer_.isActive()) applyOpacity(transparency_);
}

void TdlgDropBox::applyOpacity(int transparency) {
    // Recorded even on Wayland, so that stepFade still reaches its target and ends.
    shownTransparency_ = transparency;
    // Without transparency the box is simply there or not.
    if (windowSystemPlacesWindows()) return;
    // Transparency 20 gives round(80 * 2.55) = 204, an opacity of 204/255 = 0.8; 0 gives 1.0 and
    // 100 gives 0.
    setWindowOpacity(std::round((100 - transparency) * 2.55) / 255.0);
}

void TdlgDropBox::fadeIn() {
    fadingOut_ = false;
    // Shown fully transparent first, so the box does not flash at full opacity before fading to
    // the chosen transparency.
    applyOpacity(100);
    show();
    fadeTarget_ = transparency_;
    // A step of 160 covers any range of 0 to 100 in a single tick, so on Wayland the fade ends on
    // the first timeout.
    fadeStep_ = windowSystemPlacesWindows() ? 160 : 2;
    fadeTimer_.start();
}

void TdlgDropBox::fadeOut() {
    fadingOut_ = true;
    fadeTarget_ = 100;
    fadeStep_ = windowSystemPlacesWindows() ? 160 : 2;
    fadeTimer_.start();
}

void TdlgDropBox::stepFade() {
    // Moves one step toward the target from either side without overshooting: at 90 with target 30
    // and step 4 it goes to 86.
    int next = shownTransparency_ < fadeTarget_
                   ? std::min(fadeTarget_, shownTransparency_ + fadeStep_)
                   : std::max(fadeTarget_, shownTransparency_ - fadeStep_);
    applyOpacity(next);
    if (next != fadeTarget_) return;
    fadeTimer_.stop();
    // Only a fade-out hides the window. The opacity then goes back to the chosen transparency so
    // the next showing starts from it, and fadedOut reports that the box is gone.
    if (fadingOut_) {
        fadingOut_ = false;
        hide();
        applyOpacity(transparency_);
        emit fadedOut();
    }
}

void TdlgDropBox::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // No hover fade when the box is fully opaque, while it is being dragged, during a fade-out, or
    // while it is hidden.
    if (transparency_ == 0 || dragOffset_ || fadingOut_ || !isVisible()) return;
    fadeTarget_ = 0;
    fadeStep_ = hoverStep(transparency_);
    fadeTimer_.start();
}

void TdlgDropBox::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // Leaving the box also clears the button highlight drawn by paintButton.
    hoveredButton_ = 0;
    update();
    if (transparency_ == 0 || fadingOut_ || !isVisible()) return;
    fadeTarget_ = transparency_;
    fadeStep_ = hoverStep(transparency_);
    fadeTimer_.start();
}

// --- State, hint and menu ------------------------------------------------------------------

void TdlgDropBox::setState(const State& state) {
    state_ = state;
    update();
}

void TdlgDropBox::setSpeed(const QList<qint64>& samples, const QString& speedText) {
    samples_ = samples;
    speedText_ = speedText;
    // Only the dynamic face draws the graph and the speed, so the other faces skip the repaint.
    if (type_ == kDynamic) update();
}

void TdlgDropBox::setRunningDownloads(const QList<RunningDownload>& downloads) {
    // Used only to build the tooltip, so no repaint is needed.
    running_ = downloads;
}

QString TdlgDropBox::hintText(const QList<RunningDownload>& downloads) {
    // An empty list gives the plain caption; otherwise each download is a row of an HTML table
    // with its escaped name and its percent, or "?" when the percent is negative.
    if (downloads.isEmpty()) return Msg(301);
    QString rows;
    for (const RunningDownload& download : downloads) {
        const QString progress =
            download.percent < 0 ? QStringLiteral("?") : QString::number(download.percent) + u'%';
        rows += QStringLiteral("<tr><td>%1</td><td align=\"right\">&nbsp;&nbsp;&nbsp;%2</td></tr>")
                    .arg(download.name.toHtmlEscaped(), progress);
    }
    return QStringLiteral("<table cellspacing=\"0\">") + rows + QStringLiteral("</table>");
}

bool TdlgDropBox::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        QString text = hintText(running_);
        // Over a button of the dynamic face, the tooltip names that button instead of listing
        // downloads.
        if (type_ == kDynamic && startButton().contains(help->pos()))
            text = tr("Start N priority Projects");
        else if (type_ == kDynamic && stopButton().contains(help->pos()))
            text = tr("Stop All");
        QToolTip::showText(help->globalPos(), text, this);
        // Returning true consumes the event, so the default tooltip handling does not run as well.
        return true;
    }
    return QWidget::event(event);
}

void TdlgDropBox::buildMenu() {
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("pmDropBox"));
    // Each item keeps its command code in data(), which updateMenu switches on, and triggering it
    // emits command with that code.
    const auto add = [this](const QString& text, int code, bool checkable = false) {
        QAction* action = menu_->addAction(text);
        action->setCheckable(checkable);
        action->setData(code);
        connect(action, &QAction::triggered, this, [this, code] { emit command(code); });
        return action;
    };
    add(Msg(16), kShowProgram)->setObjectName(QStringLiteral("pmiShow"));

    QMenu* boxMenu = menu_->addMenu(tr("&Drop Box"));
    auto* types = new QActionGroup(boxMenu);
    const std::pair<QString, int> choices[] = {{tr("&Dynamic"), kDynamic},
                                               {tr("&Small"), kSmall},
                                               {tr("&Large"), kLarge},
                                               {tr("&None"), kNone}};
    for (const auto& [text, type] : choices) {
        QAction* action = boxMenu->addAction(text);
        action->setCheckable(true);
        action->setData(type);
        types->addAction(action);
        connect(action, &QAction::triggered, this, [this, type] {
            // None is not a face: it asks for the box to be hidden through command instead of
            // emitting typeChosen.
            if (type == kNone)
                emit command(kHideBox);
            else
                emit typeChosen(type);
        });
    }
    // The transparency row is built only where opacity is applied.
    if (!windowSystemPlacesWindows()) {
        boxMenu->addSeparator();
        auto* row = new QWidget(boxMenu);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 2, 8, 2);
        auto* label = new QLabel(tr("&Transparency"), row);
        auto* spin = new QSpinBox(row);
        spin->setObjectName(QStringLiteral("seTransparency"));
        // The range ends at 99, so the menu can never set full transparency.
        spin->setRange(0, 99);
        spin->setSingleStep(10);
        spin->setSuffix(QStringLiteral(" %"));
        label->setBuddy(spin);
        layout->addWidget(label);
        layout->addWidget(spin);
        auto* action = new QWidgetAction(boxMenu);
        action->setDefaultWidget(row);
        boxMenu->addAction(action);
        connect(spin, &QSpinBox::valueChanged, this, [this](int value) {
            // updateMenu's setValue also fires valueChanged; the equality check keeps that from
            // emitting transparencyChosen again.
            if (value == transparency_) return;
            setTransparency(value);
            emit transparencyChosen(value);
        });
    }
    menu_->addSeparator();
    add(tr("&New..."), kNewDownload);
    add(tr("&Paste"), kPaste);
    menu_->addSeparator();
    add(tr("Monitor &clipboard"), kToggleClipboard, true);
    add(tr("Monitor &Browser Clicks"), kToggleBrowserClicks, true);
    menu_->addSeparator();
    add(tr("&Options..."), kOptions);
    add(tr("&About Vantrel..."), kAbout);
    menu_->addSeparator();
    add(tr("E&xit"), kExit);
}

// The checks and the first item's caption follow the state each time the menu opens.
void TdlgDropBox::updateMenu() {
    for (QAction* action : menu_->actions()) {
        switch (action->data().toInt()) {
            case kShowProgram:
                action->setText(state_.programVisible ? Msg(30) : Msg(16));
                break;
            case kToggleClipboard:
                action->setChecked(state_.monitorClipboard);
                break;
            case kToggleBrowserClicks:
                action->setChecked(state_.monitorBrowserClicks);
                break;
            default:
                // The box submenu is found through its action's menu(). Its checkable choices are
                // checked by comparing their data with type_, and the spin box is set to the
                // current transparency.
                if (QMenu* boxMenu = action->menu()) {
                    for (QAction* choice : boxMenu->actions()) {
                        if (choice->isCheckable())
                            choice->setChecked(choice->data().toInt() == type_);
                        if (auto* widget = qobject_cast<QWidgetAction*>(choice))
                            if (auto* spin = widget->defaultWidget()->findChild<QSpinBox*>())
                                spin->setValue(transparency_);
                    }
                }
        }
    }
}

// --- Mouse ---------------------------------------------------------------------------------

QRect TdlgDropBox::startButton() const {
    // Both buttons sit 3 pixels down at the right end of the band. In the 102-wide box, start
    // covers x 72 to 84 and stop covers x 86 to 98.
    return QRect(QPoint(width() - 2 * kButton.width() - 4, 3), kButton);
}

QRect TdlgDropBox::stopButton() const {
    return QRect(QPoint(width() - kButton.width() - 3, 3), kButton);
}

void TdlgDropBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        updateMenu();
        // The menu is refreshed first, so its checks and captions match the current state.
        menu_->popup(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    if (type_ == kDynamic && startButton().contains(event->position().toPoint())) {
        // A click on a disabled button is still swallowed, so it neither emits nor starts a drag.
        if (state_.canStart) emit startClicked();
        return;
    }
    if (type_ == kDynamic && stopButton().contains(event->position().toPoint())) {
        if (state_.canStop) emit stopClicked();
        return;
    }
    // The window system moves the box where it can; elsewhere it follows the mouse.
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    // The fallback drag keeps the offset between the pointer and the box's corner, which
    // mouseMoveEvent applies until release.
    dragOffset_ = event->globalPosition().toPoint() - pos();
}

void TdlgDropBox::mouseMoveEvent(QMouseEvent* event) {
    if (dragOffset_) {
        move(event->globalPosition().toPoint() - *dragOffset_);
        return;
    }
    if (type_ != kDynamic) return;
    const QPoint at = event->position().toPoint();
    // hoveredButton_ is 1 over start, 2 over stop and 0 elsewhere; paintButton reads it, and a
    // repaint happens only when it changes.
    const int hovered = startButton().contains(at) ? 1 : stopButton().contains(at) ? 2 : 0;
    if (hovered != hoveredButton_) {
        hoveredButton_ = hovered;
        update();
    }
}

void TdlgDropBox::mouseReleaseEvent(QMouseEvent*) {
    dragOffset_.reset();
}

void TdlgDropBox::mouseDoubleClickEvent(QMouseEvent* event) {
    // A left double-click does the same as the menu's first item.
    if (event->button() == Qt::LeftButton) emit command(kShowProgram);
}

// --- Drops -----------------------------------------------------------------------------------

void TdlgDropBox::dragEnterEvent(QDragEnterEvent* event) {
    // kindsOf returns a set of bits, and 0 means nothing usable or drops turned off. When bit
    // value 2 is set the drag is offered as a copy, otherwise as a link; that action is set only
    // if the source allows it, but the drag is accepted either way.
    const int kinds = state_.acceptDrops ? DropPayload::kindsOf(*event->mimeData()) : 0;
    if (kinds == 0) {
        event->ignore();
        return;
    }
    const Qt::DropAction action = (kinds & 2) ? Qt::CopyAction : Qt::LinkAction;
    if (event->possibleActions() & action) event->setDropAction(action);
    event->accept();
}

void TdlgDropBox::dragMoveEvent(QDragMoveEvent* event) {
    // Checked again on every move, so turning acceptDrops off during a drag takes effect at once.
    event->setAccepted(state_.acceptDrops && DropPayload::kindsOf(*event->mimeData()) != 0);
}

void TdlgDropBox::dropEvent(QDropEvent* event) {
    if (!state_.acceptDrops) return;
    const DropPayload payload = DropPayload::read(*event->mimeData());
    // A payload with no source kind is left unaccepted and not emitted.
    if (payload.sourceKind == 0) return;
    event->acceptProposedAction();
    emit dropped(payload);
}

// --- Faces -----------------------------------------------------------------------------------

void TdlgDropBox::paintIcon(QPainter& painter, const QRectF& area) const {
    // The icon is a disc fitted to the shorter side, with a white arrow and tray placed by
    // fractions of that side, so it scales with any area.
    const qreal side = std::min(area.width(), area.height());
    const QRectF disc(area.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1E, 0x6F, 0xD9));
    painter.drawEllipse(disc);
    const auto at = [&](qreal x, qreal y) {
        return QPointF(disc.left() + x * side, disc.top() + y * side);
    };
    painter.setBrush(Qt::white);
    QPainterPath arrow;
    arrow.moveTo(at(0.425, 0.20));
    arrow.lineTo(at(0.575, 0.20));
    arrow.lineTo(at(0.575, 0.50));
    arrow.lineTo(at(0.70, 0.50));
    arrow.lineTo(at(0.50, 0.70));
    arrow.lineTo(at(0.30, 0.50));
    arrow.lineTo(at(0.425, 0.50));
    arrow.closeSubpath();
    painter.drawPath(arrow);
    QPainterPath tray;
    tray.addRect(QRectF(at(0.23, 0.75), at(0.77, 0.82)));
    tray.addRect(QRectF(at(0.23, 0.64), at(0.30, 0.82)));
    tray.addRect(QRectF(at(0.70, 0.64), at(0.77, 0.82)));
    // simplified() merges the three overlapping rectangles into one outline before filling.
    painter.drawPath(tray.simplified());
}

void TdlgDropBox::paintButton(QPainter& painter, const QRect& area, bool play, bool enabled) const {
    const QColor main = settingsColor(CurrentSettings()->DiagramMainColor);
    // Disabled buttons are drawn grey, and the hover frame in the main colour appears only on
    // enabled ones.
    const QColor color = enabled ? main : QColor(0x80, 0x80, 0x80);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const QRectF r = QRectF(area).adjusted(2, 1, -2, -1);
    if (play) {
        painter.drawPolygon(QPolygonF{r.topLeft() + QPointF(2, 0), r.bottomLeft() + QPointF(2, 0),
                                      QPointF(r.right() - 1, r.center().y())});
    } else {
        painter.drawRect(QRectF(r.left() + 1.5, r.top(), 2, r.height()));
        painter.drawRect(QRectF(r.right() - 3.5, r.top(), 2, r.height()));
    }
    const int button = play ? 1 : 2;
    if (hoveredButton_ == button && enabled) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(main, 1));
        painter.drawRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void TdlgDropBox::paintDynamic(QPainter& painter) const {
    const auto settings = CurrentSettings();
    const QColor background = settingsColor(settings->DiagramShadowColor);
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(background);
    painter.drawRect(face);

    // The graph: one column per sample, scaled to the largest.
    const QRectF graph = QRectF(rect()).adjusted(2, kBand + 2, -2, -2);
    // The tallest sample sets the scale; with no samples, or all zero, no columns are drawn.
    const qint64 top = samples_.isEmpty() ? 0 : *std::max_element(samples_.begin(), samples_.end());
    if (top > 0) {
        QLinearGradient gradient(graph.bottomLeft(), graph.topLeft());
        gradient.setColorAt(0, settingsColor(settings->DiagramStartColor));
        gradient.setColorAt(1, settingsColor(settings->DiagramFinalColor));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        // There is at most one column per two pixels of width. With more samples than that, only
        // the newest are drawn, oldest on the left, and the columns share the full graph width.
        const int columns = int(std::min<qsizetype>(samples_.size(), qsizetype(graph.width() / 2)));
        const qreal columnWidth = graph.width() / std::max(columns, 1);
        for (int i = 0; i < columns; ++i) {
            const qint64 value = samples_[samples_.size() - columns + i];
            const qreal height = graph.height() * qreal(value) / qreal(top);
            painter.drawRect(QRectF(graph.left() + i * columnWidth, graph.bottom() - height,
                                    std::max(columnWidth - 0.5, 1.0), height));
        }
    }
    QFont small = font();
    small.setPixelSize(7);
    painter.setFont(small);
    painter.setPen(settingsColor(settings->DiagramMainColor));
    // Every %s in the message is replaced by the speed text before whitespace is simplified.
    const QString text = Msg(300).replace(QStringLiteral("%s"), speedText_).simplified();
    // The text is elided to the space left of the two buttons.
    painter.drawText(
        QRectF(4, 1, width() - 2 * kButton.width() - 10, kBand), Qt::AlignLeft | Qt::AlignVCenter,
        painter.fontMetrics().elidedText(text, Qt::ElideRight, width() - 2 * kButton.width() - 10));
    paintButton(painter, startButton(), true, state_.canStart);
    paintButton(painter, stopButton(), false, state_.canStop);
}

void TdlgDropBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (type_ == kDynamic) {
        paintDynamic(painter);
        return;
    }
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(palette().color(QPalette::Window));
    painter.drawRect(face);
    if (type_ == kSmall) {
        // The small face's icon fills the box less a 5-pixel margin, while the large face puts a
        // 32-pixel icon at the left and wraps the caption in the width that remains.
        paintIcon(painter, QRectF(rect()).adjusted(5, 5, -5, -5));
        return;
    }
    paintIcon(painter, QRectF(5, 5, 32, 32));
    painter.setPen(palette().color(QPalette::WindowText));
    QFont caption = font();
    caption.setPixelSize(11);
    painter.setFont(caption);
    painter.drawText(QRectF(42, 3, width() - 46, height() - 6), Qt::AlignVCenter | Qt::TextWordWrap,
                     Msg(301));
}

}  // namespace vantrel
