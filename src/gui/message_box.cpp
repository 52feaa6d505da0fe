/*
 * Shows one BoxRequest as a dialog: an icon, the text, OK or Yes/No buttons, an optional tree of
 * details, an optional "do not ask again" box and an optional count-down driven by a shared
 * SecondTicker. Every way of ending the box reaches answer(), which reports once, through the
 * signal and the request's callback, and then closes the box, which deletes itself. MessageBoxes
 * queues requests and keeps one box up at a time. It shows the next request only after the
 * previous box is destroyed, and it gives the focus back when the queue runs dry.
 */
#include "gui/message_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/message_table.h"
#include "gui/second_ticker.h"

namespace vantrel {

namespace {

// kQuestion, like any value outside the enumeration, gets the question icon.
QStyle::StandardPixmap standardIcon(BoxRequest::Icon icon) {
    switch (icon) {
        case BoxRequest::Icon::kInformation:
            return QStyle::SP_MessageBoxInformation;
        case BoxRequest::Icon::kWarning:
            return QStyle::SP_MessageBoxWarning;
        case BoxRequest::Icon::kError:
            return QStyle::SP_MessageBoxCritical;
        case BoxRequest::Icon::kQuestion:
            break;
    }
    return QStyle::SP_MessageBoxQuestion;
}

// Every '&' is dropped, so the count-down caption shows no mnemonic.
QString withoutMnemonic(QString caption) {
    return caption.remove(QLatin1Char('&'));
}

}  // namespace

TdlgMessageBox::TdlgMessageBox(BoxRequest request, SecondTicker& ticker, QWidget* parent)
    : QDialog(parent), request_(std::move(request)), ticker_(ticker) {
    setObjectName(QStringLiteral("dlgMessageBox"));
    setWindowTitle(request_.caption);
    // Deletion on close is what lets MessageBoxes see the box's destroyed signal and move on.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()
                        ->standardIcon(standardIcon(request_.icon), nullptr, this)
                        .pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* text = new QLabel(request_.text, this);
    text->setObjectName(QStringLiteral("lbText"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Wide enough for a sentence on one line, as the font measures it.
    text->setMinimumWidth(fontMetrics().averageCharWidth() * 45);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(fontMetrics().averageCharWidth() * 2);
    top->addWidget(text, 1);

    auto* buttons = new QDialogButtonBox(this);
    // Each caption is kept so that showCountdown can restore it, and each button answers with its
    // own value.
    auto add = [&](const QString& caption, int answer, QDialogButtonBox::ButtonRole role) {
        QPushButton* button = buttons->addButton(caption, role);
        captions_.insert(button, caption);
        connect(button, &QPushButton::clicked, this, [this, answer] { this->answer(answer); });
        return button;
    };
    if (request_.buttons == BoxRequest::Buttons::kOk) {
        ok_ = add(Msg(202), BoxRequest::kOk, QDialogButtonBox::AcceptRole);
        ok_->setObjectName(QStringLiteral("btOk"));
    } else {
        yes_ = add(Msg(89), BoxRequest::kYes, QDialogButtonBox::YesRole);
        no_ = add(Msg(90), BoxRequest::kNo, QDialogButtonBox::NoRole);
        yes_->setObjectName(QStringLiteral("btYes"));
        no_->setObjectName(QStringLiteral("btNo"));
    }
    // A details request falls into the Yes/No branch above and gets this toggle as well.
    if (request_.buttons == BoxRequest::Buttons::kYesNoDetails) {
        detailsButton_ = buttons->addButton(Msg(233), QDialogButtonBox::ActionRole);
        detailsButton_->setObjectName(QStringLiteral("btDetails"));
        detailsButton_->setCheckable(true);
        detailsButton_->setAutoDefault(false);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // The check box appears only for an item above zero; its wording depends on whether the box
    // asks a question.
    if (request_.item > 0) {
        remember_ = new QCheckBox(
            request_.buttons == BoxRequest::Buttons::kOk ? Msg(234) : tr("Do not ask me again"),
            this);
        remember_->setObjectName(QStringLiteral("cbDoNotAsk"));
        connect(remember_, &QCheckBox::toggled, this, &TdlgMessageBox::rememberToggled);
        layout->addWidget(remember_);
    }
    layout->addWidget(buttons);

    // A details button makes the tree even when there are no records, so the toggle always has
    // something to show.
    if (!request_.details.isEmpty() || detailsButton_) {
        details_ = new QTreeWidget(this);
        details_->setObjectName(QStringLiteral("tvDetails"));
        details_->setHeaderHidden(true);
        details_->setRootIsDecorated(true);
        for (const QStringList& record : request_.details) {
            // Empty records are skipped; a record's first string is a node and the rest are its
            // children.
            if (record.isEmpty()) continue;
            auto* item = new QTreeWidgetItem(details_, {record.first()});
            for (qsizetype i = 1; i < record.size(); ++i)
                new QTreeWidgetItem(item, {record.at(i)});
        }
        details_->expandAll();
        details_->setVisible(request_.showDetails);
        layout->addWidget(details_, 1);
        if (detailsButton_) {
            detailsButton_->setChecked(request_.showDetails);
            connect(detailsButton_, &QPushButton::toggled, this, [this](bool on) {
                details_->setVisible(on);
                // The dialog is resized so that hiding the tree gives its room back.
                adjustSize();
            });
        }
    }

    QPushButton* preferred = defaultButton();
    preferred->setDefault(true);
    preferred->setFocus();

    // A count-down runs only for a positive timeout, starting from the full count shown on the
    // default button.
    if (request_.timeout > 0) {
        secondsLeft_ = request_.timeout;
        showCountdown();
        connect(&ticker_, &SecondTicker::second, this, &TdlgMessageBox::countDown);
        ticker_.start();
    }
}

QPushButton* TdlgMessageBox::defaultButton() const {
    if (ok_) return ok_;
    // defaultNo makes No the button that Enter and the count-down press.
    return request_.defaultNo ? no_ : yes_;
}

void TdlgMessageBox::answer(int value) {
    // Clicks, the count-down, Escape and closing all arrive here; done_ lets only the first one
    // answer.
    if (done_) return;
    done_ = true;
    ticker_.stop();
    const bool remember = remember_ && remember_->isChecked();
    // The signal fires before the callback, and both run before accept closes and deletes the box.
    emit answered(value, remember);
    if (request_.answered) request_.answered(value, remember);
    accept();
}

// In rememberable, '1' stands for Yes and '2' for No; unticking the box enables both buttons
// again.
void TdlgMessageBox::rememberToggled(bool on) {
    // Only the answers the item may keep can be chosen while the box is ticked.
    auto allow = [&](QPushButton* button, QChar answer) {
        if (button) button->setEnabled(!on || request_.rememberable.contains(answer));
    };
    allow(yes_, QLatin1Char('1'));
    allow(no_, QLatin1Char('2'));
    // Once stopped this way, the count-down does not resume if the box is unticked, because
    // secondsLeft_ stays 0.
    if (secondsLeft_ > 0 && !defaultButton()->isEnabled()) {
        // The button the count-down would press may not be remembered: the user decides.
        secondsLeft_ = 0;
        ticker_.stop();
        showCountdown();
    }
}

void TdlgMessageBox::countDown() {
    if (secondsLeft_ <= 0 || done_) return;
    // With a timeout of 3, the ticks show 2 and then 1, and the third tick presses the default
    // button.
    if (--secondsLeft_ > 0) {
        showCountdown();
        return;
    }
    showCountdown();
    QPushButton* button = defaultButton();
    answer(button == yes_ ? BoxRequest::kYes : button == no_ ? BoxRequest::kNo : BoxRequest::kOk);
}

void TdlgMessageBox::showCountdown() {
    QPushButton* button = defaultButton();
    const QString caption = captions_.value(button);
    // At zero the original caption returns, mnemonic included.
    if (secondsLeft_ <= 0) {
        button->setText(caption);
        return;
    }
    // The caption becomes, for example, "Yes (5 " + Msg(169) + ")".
    button->setText(withoutMnemonic(caption) + QStringLiteral(" (") +
                    QString::number(secondsLeft_) + QLatin1Char(' ') + Msg(169) + QLatin1Char(')'));
}

void TdlgMessageBox::keyPressEvent(QKeyEvent* event) {
    // Escape answers No (or OK), as closing the window does.
    if (event->key() == Qt::Key_Escape) {
        answer(ok_ ? BoxRequest::kOk : BoxRequest::kNo);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TdlgMessageBox::closeEvent(QCloseEvent* event) {
    // A box already answered closes without answering again, since accept() from answer() ends
    // here too.
    if (!done_) answer(ok_ ? BoxRequest::kOk : BoxRequest::kNo);
    event->accept();
}

MessageBoxes::MessageBoxes(SecondTicker& ticker, QObject* parent)
    : QObject(parent), ticker_(ticker) {}

// A box is shown at once only when none is up; otherwise the request waits its turn.
void MessageBoxes::ask(BoxRequest request) {
    queue_.append(std::move(request));
    if (!current_) showNext();
}

void MessageBoxes::showNext() {
    if (current_) return;
    if (queue_.isEmpty()) {
        // With the queue empty, focus goes back to the widget held before the first box of this
        // run, if any.
        if (focusBefore_) focusBefore_->setFocus();
        focusBefore_.clear();
        return;
    }
    // The focus is recorded only for the first box of a run, so later boxes don't overwrite it
    // with an earlier box.
    if (!focusBefore_) focusBefore_ = QApplication::focusWidget();
    if (beforeShow_) beforeShow_();
    auto* box = new TdlgMessageBox(queue_.takeFirst(), ticker_, parent_);
    current_ = box;
    // The next request shows once this box is gone, from the event loop, never nested.
    connect(box, &QObject::destroyed, this, [this] {
        // Queued, so the next box is built from the event loop after this one is fully gone, never
        // inside its destruction.
        QMetaObject::invokeMethod(this, &MessageBoxes::showNext, Qt::QueuedConnection);
    });
    // A box with a parent blocks only that window; without one it blocks the whole application.
    box->setWindowModality(parent_ ? Qt::WindowModal : Qt::ApplicationModal);
    box->show();
    box->raise();
    box->activateWindow();
    emit boxShown(box);
}

}  // namespace vantrel
