/*
 * Lays out a dialog's header as two labels with no margins and 2 pixels between them. The bold
 * title is enlarged by 15 percent, and below it the description wraps and uses the placeholder
 * text colour.
 */
#include "gui/dialog_header.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vantrel {

DialogHeader::DialogHeader(const QString& title, const QString& description, QWidget* parent)
    : QWidget(parent), title_(new QLabel(title, this)), description_(new QLabel(description, this)) {
    QFont bold = title_->font();
    bold.setBold(true);
    // A 10-point font becomes 11.5 points.
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    title_->setFont(bold);
    description_->setWordWrap(true);
    description_->setForegroundRole(QPalette::PlaceholderText);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(title_);
    layout->addWidget(description_);
}

void DialogHeader::setTitle(const QString& title) {
    title_->setText(title);
}

void DialogHeader::setDescription(const QString& description) {
    description_->setText(description);
}

}  // namespace vantrel
