/*
 * Keeps the remembered answers in the settings' confirmation items, and otherwise asks through the
 * user interface.
 */
#include "shell/confirmations.h"

#include "common/settings_record.h"

namespace vantrel {

namespace {

bool validItem(int item) {
    // Index 0 never counts. Valid items run from 1 to one below the array's size.
    return item > 0 && item < static_cast<int>(TDataRec{}.cnfArrayItem.size());
}

}  // namespace

void Confirmations::remember(int item, bool yes) {
    if (!validItem(item)) return;
    TDataRec settings = *CurrentSettings();
    QString& value = settings.cnfArrayItem[item];
    const QChar answer = yes ? QLatin1Char('1') : QLatin1Char('2');
    // Characters 2 to 4 are the buttons whose answer may be remembered.
    if (!value.mid(1).contains(answer)) return;
    value = answer + value.mid(1);
    // The settings are copied, this one item is changed, and the whole record is published.
    PublishSettings(settings);
}

std::optional<bool> Confirmations::remembered(int item) {
    if (!validItem(item)) return std::nullopt;
    const QString value = CurrentSettings()->cnfArrayItem[item];
    if (value.startsWith(QLatin1Char('1'))) return true;
    if (value.startsWith(QLatin1Char('2'))) return false;
    return std::nullopt;
}

void Confirmations::ask(const Question& question, std::function<void(bool yes)> answer) {
    if (const std::optional<bool> known = remembered(question.item)) {
        answer(*known);
        return;
    }
    if (!ui_) {
        answer(question.defaultYes);
        return;
    }
    const int item = question.item;
    // The item is captured by value, so the callback does not depend on the question still
    // existing. A ticked "remember" is stored before the caller hears the answer.
    ui_->askYesNo(question, [item, answer = std::move(answer)](bool yes, bool remember) {
        if (remember) Confirmations::remember(item, yes);
        answer(yes);
    });
}

}  // namespace vantrel
