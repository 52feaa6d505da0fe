/*
 * Chooses and draws the images of a download row's first column. of() reads a job's status,
 * completion, schedule and priority into an Images value of plain enums and numbers. stateIcon and
 * secondIcon then turn that value into icons that DrawnIconEngine draws by code at any size, in
 * ThemeColors picked from the palette. The drawing helpers all work inside the square returned by
 * square(), so every shape scales with the cell.
 */
#include "gui/state_images.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include "engine/download_job.h"
#include "gui/theme_colors.h"

namespace vantrel::StateImages {

namespace {

// Queue places up to this get their number in a badge; any higher place gets the "…" badge.
constexpr int kMaxQueueNumber = 991;

// Draws one image into any size at any pixel ratio, so that the list stays sharp on HiDPI
// screens without a bitmap per scale.
class DrawnIconEngine : public QIconEngine {
public:
    using Draw = std::function<void(QPainter&, const QRectF&)>;
    explicit DrawnIconEngine(Draw draw) : draw_(std::move(draw)) {}

    // Saving and restoring the painter keeps the antialiasing, opacity and any pen or brush the
    // drawing sets from leaking into the caller's later painting; a disabled icon is the same
    // drawing at 45% opacity.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (mode == QIcon::Disabled) painter->setOpacity(0.45);
        draw_(*painter, QRectF(rect));
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    // `size` is in device pixels, as QIcon::pixmap hands it on.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        // For a 48 by 48 request at scale 2 the pixmap has 48 by 48 device pixels and the drawing
        // gets a 24 by 24 logical rectangle, which the painter scales back up through the pixmap's
        // pixel ratio.
        QPixmap pixmap(size);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), (QSizeF(size) / scale).toSize()), mode, state);
        return pixmap;
    }
    // QIcon calls clone when it detaches, so the copy must carry the same drawing function.
    QIconEngine* clone() const override { return new DrawnIconEngine(draw_); }

private:
    Draw draw_;
};

QIcon drawn(DrawnIconEngine::Draw draw) {
    return QIcon(new DrawnIconEngine(std::move(draw)));
}

// The square the image takes inside `rect`, with a little air around it.
QRectF square(const QRectF& rect) {
    // A 20 by 16 cell gives a side of 16 × 0.84 = 13.44, centred on the cell's centre, so wide
    // cells never stretch an image.
    const qreal side = std::min(rect.width(), rect.height()) * 0.84;
    return {rect.center().x() - side / 2, rect.center().y() - side / 2, side, side};
}

void disc(QPainter& p, const QRectF& r, const QColor& fill) {
    // The outline is r.width()/16 wide and the ellipse is inset by half that on every side, so the
    // stroke's outer edge still lies within r.
    p.setPen(QPen(fill.darker(140), r.width() / 16));
    p.setBrush(fill);
    p.drawEllipse(r.adjusted(r.width() / 32, r.width() / 32, -r.width() / 32, -r.width() / 32));
}

void playArrow(QPainter& p, const QRectF& r, const QColor& color) {
    QPainterPath path;
    // A triangle pointing right, spanning 38% to 76% of the width and 26% to 74% of the height.
    path.moveTo(r.left() + r.width() * 0.38, r.top() + r.height() * 0.26);
    path.lineTo(r.left() + r.width() * 0.76, r.center().y());
    path.lineTo(r.left() + r.width() * 0.38, r.top() + r.height() * 0.74);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path);
}

void checkMark(QPainter& p, const QRectF& r, const QColor& color) {
    QPainterPath path;
    path.moveTo(r.left() + r.width() * 0.26, r.top() + r.height() * 0.52);
    path.lineTo(r.left() + r.width() * 0.44, r.top() + r.height() * 0.70);
    path.lineTo(r.left() + r.width() * 0.76, r.top() + r.height() * 0.32);
    p.setPen(QPen(color, r.width() * 0.13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// The face is a disc; the hands run from the centre up to 24% of the height and right to 72% of
// the width.
void clock(QPainter& p, const QRectF& r, const QColor& face, const QColor& hands) {
    disc(p, r, face);
    p.setPen(QPen(hands, r.width() * 0.09, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = r.center();
    p.drawLine(c, QPointF(c.x(), r.top() + r.height() * 0.24));
    p.drawLine(c, QPointF(r.left() + r.width() * 0.72, c.y()));
}

void numberBadge(QPainter& p, const QRectF& r, const QString& text, const QColor& fill,
                 const QColor& ink) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, r.height() * 0.22, r.height() * 0.22);
    // For a 13.44-pixel badge, one or two digits get 9-pixel text and three digits 6-pixel text;
    // no text goes below 5 pixels.
    QFont font = p.font();
    font.setBold(true);
    // Three digits need a smaller face than one or two, as the list's old number images did.
    font.setPixelSize(std::max(5, static_cast<int>(r.height() * (text.size() >= 3 ? 0.5 : 0.68))));
    p.setFont(font);
    p.setPen(ink);
    p.drawText(r, Qt::AlignCenter, text);
}

}  // namespace

Images of(const TDClass& job, bool queueMode) {
    Images images;
    switch (job.StatusKind) {
        case JobStatus::kIdle:
            images.state = job.Completed    ? State::kDone
                           : job.Schedule() ? State::kScheduled
                                            : State::kNone;
            break;
        case JobStatus::kRunning:
            images.state = job.flCanResume ? State::kRunning : State::kRunningNoResume;
            break;
        case JobStatus::kEnded:
            // An ended job that is complete and not paused shows as done; one still with pending
            // writes keeps the running image until they are done, and otherwise it shows as
            // incomplete.
            if (job.Completed && !job.Paused)
                images.state = State::kDone;
            else if (job.PendingWrites == 0)
                images.state = State::kIncomplete;
            else
                images.state = job.flCanResume ? State::kRunning : State::kRunningNoResume;
            break;
        case JobStatus::kUserStopped:
        case JobStatus::kErrorStopped:
            images.state = State::kStopped;
            break;
        case JobStatus::kTesting:
            images.state = State::kRunningNoResume;
            break;
        default:
            // Any other status shows done or incomplete by Completed alone.
            images.state = job.Completed ? State::kDone : State::kIncomplete;
    }

    const int priority = job.DownloadPriority();
    // The schedule image wins over queue and priority; it shows as active while HTTPWrk is above
    // 0.
    if (job.Schedule()) {
        images.second = job.HTTPWrk > 0 ? Second::kScheduleActive : Second::kScheduleWaiting;
    } else if (queueMode && priority < 0) {
        images.queueNumber = -priority;
        images.second =
            images.queueNumber > kMaxQueueNumber ? Second::kQueueMany : Second::kQueueNumber;
    } else if (priority >= 0 && priority <= 4) {
        images.second = Second::kPriority;
        images.priority = priority;
    }
    return images;
}

// Each lambda captures its colours by value, so the icon keeps drawing after this call returns and
// the palette passed in is gone.
QIcon stateIcon(State state, const QPalette& palette) {
    const ThemeColors colors(palette);
    switch (state) {
        case State::kNone:
            return {};
        case State::kDone:
            return drawn([colors](QPainter& p, const QRectF& rect) {
                const QRectF r = square(rect);
                disc(p, r, colors.done());
                checkMark(p, r, Qt::white);
            });
        case State::kScheduled:
            return drawn([colors](QPainter& p, const QRectF& rect) {
                clock(p, square(rect), colors.schedule(), Qt::white);
            });
        case State::kRunning:
        case State::kRunningNoResume: {
            // The two running states differ only in the disc's colour.
            const QColor fill = state == State::kRunning ? colors.running() : colors.warning();
            return drawn([fill](QPainter& p, const QRectF& rect) {
                const QRectF r = square(rect);
                disc(p, r, fill);
                playArrow(p, r, Qt::white);
            });
        }
        case State::kIncomplete:
            return drawn([colors](QPainter& p, const QRectF& rect) {
                const QRectF r = square(rect);
                disc(p, r, colors.warning());
                // An upright stroke from 26% to 56% of the height, with a round-capped point below
                // it at 74%.
                p.setPen(QPen(Qt::white, r.width() * 0.13, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(QPointF(r.center().x(), r.top() + r.height() * 0.26),
                           QPointF(r.center().x(), r.top() + r.height() * 0.56));
                p.drawPoint(QPointF(r.center().x(), r.top() + r.height() * 0.74));
            });
        case State::kStopped:
            return drawn([colors](QPainter& p, const QRectF& rect) {
                const QRectF r = square(rect);
                disc(p, r, colors.stopped());
                // A filled square 36% of the disc's width, centred on it.
                const qreal s = r.width() * 0.36;
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::white);
                p.drawRect(QRectF(r.center().x() - s / 2, r.center().y() - s / 2, s, s));
            });
    }
    // Reached only for a value outside the enumerators, since every case returns.
    return {};
}

QIcon secondIcon(const Images& images, const QPalette& palette) {
    const ThemeColors colors(palette);
    switch (images.second) {
        case Second::kNone:
            return {};
        case Second::kPriority: {
            // Bars that rise with the priority; "Do Not Load" is a hollow bar.
            const int level = images.priority;
            return drawn([colors, level](QPainter& p, const QRectF& rect) {
                const QRectF r = square(rect);
                // Four bars of width w with gaps of w/5 take 3 × 1.2w + w = 4.6w, exactly the
                // square's width; their heights rise from 30% to 82.5% of it.
                const qreal w = r.width() / 4.6;
                for (int i = 0; i < 4; ++i) {
                    const qreal h = r.height() * (0.3 + 0.175 * i);
                    const QRectF bar(r.left() + i * (w * 1.2), r.bottom() - h, w, h);
                    p.setPen(QPen(colors.priority(level), std::max<qreal>(1, w / 5)));
                    // Bars below level are filled: level 0 leaves all four hollow, level 4 fills
                    // them all, and the colour follows the level too.
                    p.setBrush(i < level ? colors.priority(level) : QColor(Qt::transparent));
                    p.drawRect(bar);
                }
            });
        }
        case Second::kQueueNumber: {
            const QString text = QString::number(images.queueNumber);
            return drawn([colors, text](QPainter& p, const QRectF& rect) {
                numberBadge(p, square(rect), text, colors.queue(), Qt::white);
            });
        }
        case Second::kQueueMany:
            return drawn([colors](QPainter& p, const QRectF& rect) {
                // A single character, so numberBadge uses its larger face for it.
                numberBadge(p, square(rect), QStringLiteral("…"), colors.queue(), Qt::white);
            });
        case Second::kScheduleWaiting:
        case Second::kScheduleActive: {
            const QColor face =
                images.second == Second::kScheduleActive ? colors.running() : colors.schedule();
            return drawn([face](QPainter& p, const QRectF& rect) {
                clock(p, square(rect), face, Qt::white);
            });
        }
    }
    return {};
}

}  // namespace vantrel::StateImages
