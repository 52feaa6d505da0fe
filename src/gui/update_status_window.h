#pragma once

#include <QDialog>

class QLabel;

namespace vantrel {

// "Checking for update...": what the check that the user started is doing, and Cancel.
class UpdateStatusWindow : public QDialog {
    Q_OBJECT

public:
    explicit UpdateStatusWindow(QWidget* parent = nullptr);

    void setStatus(const QString& text);

private:
    QLabel* status_;
};

}  // namespace vantrel
