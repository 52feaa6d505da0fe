/*
 * Builds the window for an update check the user started: a theme icon, a status line that wraps,
 * and a Cancel button that rejects the dialog.
 */
#include "gui/update_status_window.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace vantrel {

UpdateStatusWindow::UpdateStatusWindow(QWidget* parent)
    : QDialog(parent), status_(new QLabel(this)) {
    // TranslateWindow looks up this window's language entries by this object name.
    setObjectName(QStringLiteral("TfrmCheckForUpdateStatus"));
    setWindowTitle(tr("Checking for update..."));

    auto* icon = new QLabel(this);
    // The style's reload icon stands in when the theme has no update icon; the pixmap is drawn at
    // the screen's pixel ratio.
    const QIcon update = QIcon::fromTheme(QStringLiteral("system-software-update"),
                                          style()->standardIcon(QStyle::SP_BrowserReload));
    icon->setPixmap(update.pixmap(QSize(32, 32), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    status_->setWordWrap(true);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Room for two lines keeps the dialog from changing height when a status wraps.
    status_->setMinimumHeight(2 * fontMetrics().lineSpacing());

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    // As the default button, Cancel also answers Enter.
    cancel->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QGridLayout(this);
    layout->setHorizontalSpacing(16);
    layout->addWidget(icon, 0, 0);
    layout->addWidget(status_, 0, 1);
    layout->setColumnStretch(1, 1);
    // Row 1 stays empty and takes the spare height, which keeps the buttons at the bottom.
    layout->setRowStretch(1, 1);
    layout->addWidget(buttons, 2, 0, 1, 2);
    resize(444, 148);
}

void UpdateStatusWindow::setStatus(const QString& text) {
    status_->setText(text);
}

}  // namespace vantrel
