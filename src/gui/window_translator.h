#pragma once

class QObject;
class QWidget;

namespace vantrel {

class LanguageFile;

// Applying a language file to windows. A window's section carries its object name
// ("dlgCategory"); each line names a component of the window by its object name and sets its
// caption (a label's, button's, group's, action's, menu's or tab's text), its hint (tool tip),
// its description (status tip) or item n (of a combo box, a list, a tab bar, or column n of a
// list view). Lines for components that do not exist, and items beyond a list's end, are
// passed over. A "||" in a caption is a line break.
//
// Texts that the program sets while it runs are not the language file's: a component with
// the property "languageTag" set to kRuntimeText is never translated or written out.
constexpr int kRuntimeText = 1973;

void TranslateWindow(QWidget* window, const LanguageFile& language);
// With the language in force; nothing while the built-in texts are in force.
void TranslateWindow(QWidget* window);
// Every window that exists, after the language changed.
void TranslateAllWindows();
// From now on every window is translated when it is first shown.
void TranslateWindowsWhenShown();

// Whether `object` shows a text the program sets while it runs (languageTag kRuntimeText).
bool IsRuntimeText(const QObject* object);

}  // namespace vantrel
