/*
 * Shows the update checker's windows with Qt widgets. The status window is made once and reused
 * while it is open. It deletes itself on close, and the QPointer then turns null, so the next
 * check builds a new one. Question and note boxes are parented to owner() and give their answers
 * through callbacks when they close.
 */
#include "gui/widget_update_ui.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "common/version.h"
#include "gui/update_status_window.h"

namespace vantrel {

namespace {

QString productName() {
    return QString::fromUtf8(version::kProductName);
}

}  // namespace

WidgetUpdateUi::~WidgetUpdateUi() {
    // status_ is already null if the window closed and deleted itself.
    delete status_.data();
}

QWidget* WidgetUpdateUi::owner() const {
    QWidget* active = QApplication::activeWindow();
    return active ? active : mainWindow_.data();
}

void WidgetUpdateUi::showCheckStatus(const QString& text, std::function<void()> cancel) {
    if (!status_) {
        status_ = new UpdateStatusWindow(mainWindow_);
        status_->setAttribute(Qt::WA_DeleteOnClose);
        // Only the first call's cancel is connected; later calls change just the text. Escape and
        // the title bar's close also reject the dialog and so run cancel.
        QObject::connect(status_, &QDialog::rejected, status_, [cancel] { cancel(); });
    }
    status_->setStatus(text);
    if (!status_->isVisible()) status_->show();
}

void WidgetUpdateUi::closeCheckStatus() {
    if (!status_) return;
    // Closed because the check ended: that is no Cancel.
    QObject::disconnect(status_, &QDialog::rejected, nullptr, nullptr);
    status_->close();
}

void WidgetUpdateUi::askOpenNewVersion(const QString& text, std::function<void(bool)> answer) {
    auto* box = new QMessageBox(QMessageBox::Information, productName(), text,
                                QMessageBox::Yes | QMessageBox::No, owner());
    box->setObjectName(QStringLiteral("NewVersionBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [box, answer] {
        // Any closing other than Yes, Escape included, answers false.
        answer(box->clickedButton() == box->button(QMessageBox::Yes));
    });
    box->open();
}

void WidgetUpdateUi::showUpToDate(const QString& text) {
    auto* box =
        new QMessageBox(QMessageBox::Information, productName(), text, QMessageBox::Ok, owner());
    box->setObjectName(QStringLiteral("UpToDateBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void WidgetUpdateUi::openPage(const QUrl& page) {
    QDesktopServices::openUrl(page);
}

}  // namespace vantrel
