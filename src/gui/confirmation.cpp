/*
 * Asks a Yes/No question unless the confirmation item already holds a remembered answer: a stored
 * string starting with '1' means Yes and one starting with '2' means No, and either is passed to
 * answer at once. Otherwise a window-modal box opens, and its finished handler may store the
 * answer before calling answer.
 */
#include "gui/confirmation.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

#include "common/message_table.h"
#include "common/settings_record.h"
#include "shell/identity.h"

namespace vantrel {

void AskConfirmation(QWidget* parent, const QString& text, int item,
                     std::function<void(bool yes)> answer) {
    const QString stored = CurrentSettings()->cnfArrayItem.at(static_cast<size_t>(item));
    // Here answer runs synchronously, before AskConfirmation returns, so callers must not rely on
    // code after the call running first.
    if (stored.startsWith(QLatin1Char('1'))) return answer(true);
    if (stored.startsWith(QLatin1Char('2'))) return answer(false);

    auto* box = new QMessageBox(QMessageBox::Question, Identity::productName(), text,
                                QMessageBox::Yes | QMessageBox::No, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("dlgMessageBox"));
    box->button(QMessageBox::Yes)->setText(Msg(89));
    box->button(QMessageBox::No)->setText(Msg(90));
    box->setDefaultButton(QMessageBox::Yes);
    box->setCheckBox(new QCheckBox(QStringLiteral("Do not ask me again"), box));
    QObject::connect(box, &QMessageBox::finished, box, [box, item, answer] {
        // Any close other than Yes, such as Escape or the close button, counts as No.
        const bool yes = box->clickedButton() == box->button(QMessageBox::Yes);
        if (box->checkBox()->isChecked()) {
            TDataRec settings = *CurrentSettings();
            QString& value = settings.cnfArrayItem.at(static_cast<size_t>(item));
            const QChar remembered = yes ? QLatin1Char('1') : QLatin1Char('2');
            // Only the buttons the item allows to be remembered (characters 2 to 4).
            if (value.mid(1).contains(remembered)) {
                if (value.isEmpty()) value = QStringLiteral("0");
                // Example: "012" answered Yes with the box ticked becomes "112"; "01" answered No
                // stores nothing, because '2' is not allowed there, and the question comes again
                // next time.
                value[0] = remembered;
                PublishSettings(settings);
            }
        }
        // The answer is delivered after any remembered choice has been published.
        answer(yes);
    });
    box->open();
}

}  // namespace vantrel
