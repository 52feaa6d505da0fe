#include "gui/dialer_window.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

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

    auto* icon = new QLabel(this);
    const QIcon network = QIcon::fromTheme(QStringLiteral("network-wired"),
                                           style()->standardIcon(QStyle::SP_DriveNetIcon));
    icon->setPixmap(network.pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    QFont bold = connectState_->font();
    bold.setBold(true);
    connectState_->setFont(bold);
    lastError_->setWordWrap(true);
    lastError_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    system_->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(button_, QDialogButtonBox::RejectRole);
    connect(button_, &QPushButton::clicked, this, [this] { dialer_.Cancel(); });

    auto* layout = new QGridLayout(this);
    layout->setHorizontalSpacing(16);
    layout->addWidget(icon, 0, 0, 3, 1);
    layout->addWidget(connectState_, 0, 1);
    layout->addWidget(system_, 1, 1);
    layout->addWidget(lastError_, 2, 1);
    layout->setRowStretch(3, 1);
    layout->addWidget(buttons, 4, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    setMinimumWidth(420);

    connect(&dialer_, &Dialer::viewChanged, this, &DialerWindow::update);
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
        show();
        raise();
    } else if (!view.shown && isVisible()) {
        hide();
    }
}

bool DialerWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        dialer_.setWindowActive(event->type() == QEvent::WindowActivate);
    return QDialog::event(event);
}

// Escape and the window's close button act as the window's button.
void DialerWindow::reject() {
    dialer_.Cancel();
}

}  // namespace vantrel
