#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace vantrel {

class SecondTicker;

// One question or message of the program, as the confirmation box shows it.
struct BoxRequest {
    enum class Icon { kInformation, kWarning, kError, kQuestion };
    enum class Buttons {
        kOk,
        kYesNo,
        kYesNoDetails,  // Yes, No and "&Details", which opens the details tree
    };
    enum Answer { kOk = 1, kYes = 6, kNo = 7 };

    QString text;
    QString caption;
    Icon icon = Icon::kQuestion;
    Buttons buttons = Buttons::kYesNo;
    bool defaultNo = false;
    // The confirmation item (0: none): with one the box offers "Do not ask me again";
    // `rememberable` are the answers the item may keep ("1" Yes, "2" No).
    int item = 0;
    QString rememberable;
    // The count-down in seconds to pressing the default button; 0 none (cnfTimeOut).
    int timeout = 0;
    // Rows of the details tree (a caption, then its lines); shown at once with `showDetails`.
    QList<QStringList> details;
    bool showDetails = false;

    // The answer (kOk, kYes or kNo) and whether "Do not ask me again" was ticked.
    std::function<void(int answer, bool remember)> answered;
};

// TdlgMessageBox: a box of its own rather than the system's, so that it can remember
// answers and answer by itself after a count-down, and unattended operation never hangs on
// it. It never runs an event loop of its own: the answer arrives through the request's
// callback when the box closes.
class TdlgMessageBox : public QDialog {
    Q_OBJECT

public:
    TdlgMessageBox(BoxRequest request, SecondTicker& ticker, QWidget* parent = nullptr);

    // The parts tests and screenshots look at.
    QPushButton* yesButton() const { return yes_; }
    QPushButton* noButton() const { return no_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* detailsButton() const { return detailsButton_; }
    QCheckBox* rememberBox() const { return remember_; }
    QPushButton* defaultButton() const;
    int secondsLeft() const { return secondsLeft_; }

signals:
    void answered(int answer, bool remember);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void answer(int value);
    void rememberToggled(bool on);
    void countDown();
    void showCountdown();

    BoxRequest request_;
    SecondTicker& ticker_;
    QPushButton* yes_ = nullptr;
    QPushButton* no_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* detailsButton_ = nullptr;
    QCheckBox* remember_ = nullptr;
    QTreeWidget* details_ = nullptr;
    QHash<QPushButton*, QString> captions_;
    int secondsLeft_ = 0;
    bool done_ = false;
};

// Every question and message goes through here: one box at a time, the others wait in
// order, and nothing waits in a nested event loop. Before a box shows, the main window comes
// back from the tray; after it closes, the focus returns to where it was.
class MessageBoxes : public QObject {
    Q_OBJECT

public:
    explicit MessageBoxes(SecondTicker& ticker, QObject* parent = nullptr);

    void setParentWindow(QWidget* window) { parent_ = window; }
    // Called before each box shows (brings the main window back from the tray).
    void setBeforeShow(std::function<void()> beforeShow) { beforeShow_ = std::move(beforeShow); }

    void ask(BoxRequest request);

    TdlgMessageBox* current() const { return current_; }
    int waiting() const { return static_cast<int>(queue_.size()); }

signals:
    void boxShown(vantrel::TdlgMessageBox* box);

private:
    void showNext();

    SecondTicker& ticker_;
    QPointer<QWidget> parent_;
    std::function<void()> beforeShow_;
    QList<BoxRequest> queue_;
    QPointer<TdlgMessageBox> current_;
    QPointer<QWidget> focusBefore_;
};

}  // namespace vantrel
