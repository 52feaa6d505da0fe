/*
 * Custom painting for the download list. paint() recolours selected rows and adds optional grid
 * lines, then calls paintCell(). paintCell() draws the percent column as a bar behind centred text
 * and the state column as one or two StateImages icons, and hands every other column to the
 * default delegate.
 */
#include "gui/job_list_delegate.h"

#include <QApplication>
#include <QPainter>

#include "engine/download_job.h"
#include "gui/job_list_model.h"
#include "gui/state_images.h"
#include "gui/theme_colors.h"

namespace vantrel {

JobListDelegate::JobListDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void JobListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& given,
                            const QModelIndex& index) const {
    // A selected row in the selection's colours whether or not the list has the focus or
    // the window is active: the style's paler unfocused selection left white text on a
    // light ground.
    QStyleOptionViewItem option = given;
    // The highlight is filled from the Active colour group, then State_Selected is cleared so the
    // style cannot paint its own selection over it. Text switches to the highlighted ink, and the
    // base and background brushes are emptied so the later style drawing keeps the fill visible.
    if (option.state & QStyle::State_Selected) {
        painter->fillRect(option.rect, option.palette.brush(QPalette::Active, QPalette::Highlight));
        option.state &= ~QStyle::State_Selected;
        const QColor ink = option.palette.color(QPalette::Active, QPalette::HighlightedText);
        option.palette.setColor(QPalette::Text, ink);
        option.palette.setColor(QPalette::WindowText, ink);
        option.palette.setBrush(QPalette::Base, Qt::NoBrush);
        option.backgroundBrush = Qt::NoBrush;
        option.state |= QStyle::State_Active;
        selectedRow_ = true;
    } else {
        selectedRow_ = false;
    }
    paintCell(painter, option, index);
    if (!gridLines_) return;
    // Lines at 10% opacity of the text colour run along the bottom and right edges. save/restore
    // keeps the pen from leaking into later cells.
    QColor line = option.palette.color(QPalette::Text);
    line.setAlphaF(0.10);
    painter->save();
    painter->setPen(line);
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
}

void JobListDelegate::paintCell(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    if (index.column() == JobListModel::kPercent && !hideBar_) {
        // The bar first, then the cell as usual with its text over it.
        QStyleOptionViewItem opt = option;
        // The style draws the cell's background and focus with the text removed, so the bar goes
        // over the background and the number over the bar.
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const int percent = index.data(JobListModel::kPercentRole).toInt();
        if (percent > 0) {
            const ThemeColors colors(opt.palette);
            // Through paint(), a selected row arrives with State_Selected already cleared. The
            // tinted colour is then used, and the text pen below takes the highlighted ink that
            // paint() put in Text.
            const bool selected =
                (opt.state & QStyle::State_Selected) &&
                (opt.state & QStyle::State_HasFocus || opt.state & QStyle::State_Active);
            const QRect cell = opt.rect.adjusted(1, 2, -1, -2);
            QRect bar = cell;
            // The bar keeps the cell's left edge and grows from it: 40% of a 105-pixel cell is 40
            // * 100 / 100 = 40 pixels.
            bar.setWidth(percent * std::max(0, opt.rect.width() - 5) / 100);
            painter->fillRect(bar, selected ? colors.progressBarSelected()
                                            : colors.tint(colors.fromBgr(0xB7FFB7),
                                                          opt.palette.color(QPalette::Base)));
        }
        painter->setPen(opt.palette.color(
            (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(opt.rect, Qt::AlignCenter, text);
        return;
    }
    if (index.column() != JobListModel::kState) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    const auto* job =
        static_cast<const TDClass*>(index.data(JobListModel::kJobRole).value<void*>());
    if (!job) return;
    const StateImages::Images images = StateImages::of(*job, queueMode_);
    // The icon square is the smaller of the row height less 2 and the decoration height plus 2,
    // centred vertically. A 20-pixel row with 16-pixel decorations gives 18 pixels, placed at top
    // + 1.
    const int side = std::min(opt.rect.height() - 2, opt.decorationSize.height() + 2);
    QRect first(opt.rect.left() + 2, opt.rect.top() + (opt.rect.height() - side) / 2, side, side);
    const QIcon state = StateImages::stateIcon(images.state, opt.palette);
    if (!state.isNull()) state.paint(painter, first);
    // The second image only when the column has room for it.
    const QRect second = first.translated(side + 1, 0);
    // With an 18-pixel side the second icon ends 38 pixels from the cell's left, so both icons
    // need a cell at least 39 pixels wide.
    if (second.right() > opt.rect.right()) return;
    const QIcon other = StateImages::secondIcon(images, opt.palette);
    if (!other.isNull()) other.paint(painter, second);
}

}  // namespace vantrel
