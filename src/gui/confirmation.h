#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace vantrel {

// A Yes/No question with the program's caption that the user may tell never to ask again:
// confirmation item `item` (cnfArrayItem) keeps the remembered answer, and a remembered
// answer comes back at once without a window. The answer arrives through `answer`; no event
// loop is nested.
void AskConfirmation(QWidget* parent, const QString& text, int item,
                     std::function<void(bool yes)> answer);

}  // namespace vantrel
