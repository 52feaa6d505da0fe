#pragma once

namespace vantrel {

class SettingsStore;

// Makes the language file that CurrentLanguage names the language in force (on a first start,
// when no language was ever chosen, the file of the desktop's language when there is one).
// Without such a file the built-in English stays. CurrentLanguage keeps the bare file name.
void LoadStartupLanguage(const SettingsStore& store);

}  // namespace vantrel
