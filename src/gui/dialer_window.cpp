/*
 * Mirrors the Dialer's view in a dialog. update() copies each field of dialer_.view() into the
 * labels and the button, and shows or hides the window as view.shown says; it runs once at
 * construction and again on every viewChanged. User input flows back to the dialer: the button,
 * Escape and the close button all call Cancel, and activation changes are passed to
 * setWindowActive.
 */
#include "gui/dialer_window.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "dialup/dialer.h"

namespace vantrel {

DialerWindow::DialerWindow(Dialer& dialer, QWidget* parent)
    : QDialog(parent),
      dialer_(dialer),
      connectState_(new QLabel(this)),
      lastError_(new QLabel(this)),
      system_(new QLabel(this)),
      button_(new QPushButton(this)) {
    setObjectName(QStringLiteral("TdlgDialer"));
    setWindowFlag(Qt::WindowStaysOnTopHint);

    // The desktop's icon for a wired line; without an icon theme the window goes without.
    const QIcon network = QIcon::fromTheme(QStringLiteral("network-wired"));

    QFont bold = connectState_->font();
    bold.setBold(true);
    connectState_->setFont(bold);
    lastError_->setWordWrap(true);
    lastError_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    system_->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(button_, QDialogButtonBox::RejectRole);
    // The one button always calls Cancel; its caption and enabled state come from the view, so the
    // dialer decides what pressing it means at that moment.
    connect(button_, &QPushButton::clicked, this, [this] { dialer_.Cancel(); });

    auto* layout = new QGridLayout(this);
    layout->setHorizontalSpacing(16);
    // column is the text column: 0 without an icon, or 1 when the icon fills column 0 across the
    // three text rows.
    int column = 0;
    if (!network.isNull()) {
        auto* icon = new QLabel(this);
        icon->setPixmap(network.pixmap(QSize(48, 48), devicePixelRatioF()));
        icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        layout->addWidget(icon, 0, column++, 3, 1);
    }
    layout->addWidget(connectState_, 0, column);
    layout->addWidget(system_, 1, column);
    layout->addWidget(lastError_, 2, column);
    // Row 3 takes the spare height so the button box stays at the bottom, spanning every column in
    // use.
    layout->setRowStretch(3, 1);
    layout->addWidget(buttons, 4, 0, 1, column + 1);
    layout->setColumnStretch(column, 1);
    setMinimumWidth(420);

    connect(&dialer_, &Dialer::viewChanged, this, &DialerWindow::update);
    // The first sync puts the window straight into the dialer's current state, shown or hidden.
    update();
}

void DialerWindow::update() {
    const DialerView& view = dialer_.view();
    setWindowTitle(view.caption);
    connectState_->setText(view.connectState);
    lastError_->setText(view.lastError);
    lastError_->setVisible(!view.lastError.isEmpty());
    system_->setText(view.system);
    button_->setText(view.button);
    button_->setEnabled(view.buttonEnabled);
    if (view.shown && !isVisible()) {
        // Sized before showing so the first appearance fits the current texts.
        adjustSize();
        show();
        raise();
    } else if (!view.shown && isVisible()) {
        hide();
    } else if (isVisible()) {
        // A longer error wraps onto more lines: the window grows with it.
        adjustSize();
    }
}

bool DialerWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        dialer_.setWindowActive(event->type() == QEvent::WindowActivate);
    return QDialog::event(event);
}

// Escape and the window's close button act as the window's button.
void DialerWindow::reject() {
    // QDialog::reject is not called, so nothing closes here; the window hides only when the
    // dialer's view clears shown.
    dialer_.Cancel();
}

}  // namespace vantrel
