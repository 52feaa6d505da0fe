#pragma once

#include <functional>

#include "shell/user_interface.h"

namespace vantrel {

// Every question of the core goes through here. A confirmation item whose first character is
// "1" or "2" answers Yes or No at once, without asking; otherwise the user interface asks,
// and when the user ticks "Do not ask me again" for a button the item allows ("1" Yes, "2"
// No among its other characters), that answer becomes the item's first character in the
// settings. The answer may come before ask() returns.
class Confirmations {
public:
    // Without a user interface every question takes its default answer.
    explicit Confirmations(UserInterface* ui) : ui_(ui) {}

    void ask(const Question& question, std::function<void(bool yes)> answer);

    // The remembered answer of an item: true Yes, false No, nullopt ask.
    static std::optional<bool> remembered(int item);
    // Keeps `yes` as the item's answer when the item allows that button to be remembered.
    static void remember(int item, bool yes);

private:
    UserInterface* ui_;
};

}  // namespace vantrel
