#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace vantrel {

class Dialer;

// The dialer's window: the state of the line, the last error, the attempt or the countdown,
// and Cancel (Close once dialling is over). It shows the dialer and holds nothing itself;
// it appears and goes as the dialer says.
class DialerWindow : public QDialog {
    Q_OBJECT

public:
    explicit DialerWindow(Dialer& dialer, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void reject() override;

private:
    void update();

    Dialer& dialer_;
    QLabel* connectState_;
    QLabel* lastError_;
    QLabel* system_;
    QPushButton* button_;
};

}  // namespace vantrel
