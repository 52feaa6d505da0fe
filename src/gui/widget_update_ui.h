#pragma once

#include <QPointer>

#include "report/update_checker.h"

class QWidget;

namespace vantrel {

class UpdateStatusWindow;

// The update check's windows: the status window of a check from the menu, the new-version
// question and the "most recent version" note, owned by the window that is active (or the
// main window), and the page opened in the user's browser.
class WidgetUpdateUi : public UpdateCheckUi {
public:
    explicit WidgetUpdateUi(QWidget* mainWindow = nullptr) : mainWindow_(mainWindow) {}
    ~WidgetUpdateUi() override;

    void showCheckStatus(const QString& text, std::function<void()> cancel) override;
    void closeCheckStatus() override;
    void askOpenNewVersion(const QString& text, std::function<void(bool open)> answer) override;
    void showUpToDate(const QString& text) override;
    void openPage(const QUrl& page) override;

private:
    QWidget* owner() const;

    QPointer<QWidget> mainWindow_;
    QPointer<UpdateStatusWindow> status_;
};

}  // namespace vantrel
