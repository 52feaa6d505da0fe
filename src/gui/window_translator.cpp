/*
 * Applies the current language file to windows by object name. It sets a window's title and font,
 * and for each named component its caption, hint, status tip, filter or numbered item texts. Each
 * window is marked with a property when it is first translated. An application-wide event filter
 * translates every top-level window on its first show, and TranslateAllWindows applies the
 * language to all of them again. Components tagged as runtime text are left alone.
 */
#include "gui/window_translator.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeView>

#include "common/message_table.h"
#include "organise/language_file.h"

namespace vantrel {

namespace {

constexpr char kTranslatedProperty[] = "languageApplied";

// The tab widget a page belongs to, and its index there.
std::pair<QTabWidget*, int> tabOf(QWidget* page) {
    // A QTabWidget keeps its pages in an inner QStackedWidget, so a page's grandparent is the tab
    // widget. The index is -1 for any other widget.
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    return {tabs, tabs ? tabs->indexOf(page) : -1};
}

void setCaption(QObject* object, const QString& text) {
    // The specific types are checked before the plain QWidget case, since labels and buttons are
    // widgets too. A widget that is neither a tab page nor a window gets nothing.
    if (auto* label = qobject_cast<QLabel*>(object)) return label->setText(text);
    if (auto* button = qobject_cast<QAbstractButton*>(object)) return button->setText(text);
    if (auto* group = qobject_cast<QGroupBox*>(object)) return group->setTitle(text);
    if (auto* action = qobject_cast<QAction*>(object)) return action->setText(text);
    if (auto* menu = qobject_cast<QMenu*>(object)) return menu->setTitle(text);
    if (auto* widget = qobject_cast<QWidget*>(object)) {
        if (const auto [tabs, index] = tabOf(widget); tabs && index >= 0)
            return tabs->setTabText(index, text);
        if (widget->isWindow()) widget->setWindowTitle(text);
    }
}

void setItem(QObject* object, int n, const QString& text) {
    // Negative and too-large indexes are ignored, so a language file that lists more items than
    // the control has leaves the extra items unused.
    if (n < 0) return;
    if (auto* combo = qobject_cast<QComboBox*>(object)) {
        if (n < combo->count()) combo->setItemText(n, text);
        return;
    }
    // QListWidget is an item view too. It is checked first so that its items get the text, not a
    // header.
    if (auto* list = qobject_cast<QListWidget*>(object)) {
        if (n < list->count()) list->item(n)->setText(text);
        return;
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(object)) {
        if (n < tabs->count()) tabs->setTabText(n, text);
        return;
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(object)) {
        auto* tree = qobject_cast<QTreeView*>(view);
        QAbstractItemModel* model = view->model();
        // Other views name column n in the model's horizontal header. A tree whose header is
        // hidden is skipped.
        if (model && (!tree || !tree->isHeaderHidden()) && n < model->columnCount())
            model->setHeaderData(n, Qt::Horizontal, text);
    }
}

void applyFont(QWidget* window, const LanguageFile& language) {
    // A file that names a face with size 0 changes only the family, and only when that face is
    // installed. setFont runs only when something differs.
    if (language.font().isEmpty() && language.fontSize() <= 0) return;
    QFont font = window->font();
    bool changed = false;
    // A face the desktop does not have would only be replaced by a worse one.
    if (!language.font().isEmpty() && language.font() != font.family() &&
        QFontDatabase::hasFamily(language.font())) {
        font.setFamily(language.font());
        changed = true;
    }
    if (language.fontSize() > 0 && language.fontSize() != font.pointSize()) {
        font.setPointSize(language.fontSize());
        changed = true;
    }
    if (changed) window->setFont(font);
}

QObject* componentOf(QWidget* window, const QString& name) {
    // The window's own name matches without regard to case. Children are found by findChild,
    // recursively, by exact name.
    if (name.compare(window->objectName(), Qt::CaseInsensitive) == 0) return window;
    return window->findChild<QObject*>(name);
}

// Shows of top-level windows: the first one translates the window.
class ShowWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* widget = qobject_cast<QWidget*>(watched);
            // The property makes this a one-time step for each window; later shows pass through
            // untouched.
            if (widget && widget->isWindow() && !widget->property(kTranslatedProperty).toBool())
                TranslateWindow(widget);
        }
        // Returning false lets every event reach its receiver.
        return false;
    }
};

}  // namespace

bool IsRuntimeText(const QObject* object) {
    return object->property("languageTag").toInt() == kRuntimeText;
}

void TranslateWindow(QWidget* window, const LanguageFile& language) {
    // The window is marked before the name check, so a window with no name is not looked at again
    // when it is shown.
    window->setProperty(kTranslatedProperty, true);
    const QString name = window->objectName();
    if (name.isEmpty()) return;
    applyFont(window, language);
    for (const LanguageFile::Entry& entry : language.entries(name)) {
        const QString text = withLineBreaks(entry.value);
        if (entry.component.isEmpty()) {
            // Entries with no component only set the window title; other properties of the window
            // itself are ignored.
            if (entry.property == u"Caption") window->setWindowTitle(text);
            continue;
        }
        QObject* component = componentOf(window, entry.component);
        if (!component || IsRuntimeText(component)) continue;
        if (entry.property == u"Caption") {
            setCaption(component, text);
        } else if (entry.property == u"Hint") {
            if (auto* action = qobject_cast<QAction*>(component)) action->setToolTip(text);
            if (auto* widget = qobject_cast<QWidget*>(component)) widget->setToolTip(text);
        } else if (entry.property == u"Description") {
            if (auto* action = qobject_cast<QAction*>(component)) action->setStatusTip(text);
            if (auto* widget = qobject_cast<QWidget*>(component)) widget->setStatusTip(text);
        } else if (entry.property == u"Filter") {
            // The filter text is only stored as a property; nothing here applies it.
            component->setProperty("languageFilter", text);
        } else {
            bool isNumber = false;
            // A numeric property such as "2" sets item 2 through setItem. Any other property name
            // is skipped.
            const int n = entry.property.toInt(&isNumber);
            if (isNumber) setItem(component, n, text);
        }
    }
}

void TranslateWindow(QWidget* window) {
    if (const auto language = CurrentLanguage())
        TranslateWindow(window, *language);
    else
        window->setProperty(kTranslatedProperty, true);
}

void TranslateAllWindows() {
    const auto language = CurrentLanguage();
    if (!language) return;
    // There is no property check here, so windows already translated get the language again.
    for (QWidget* window : QApplication::topLevelWidgets())
        TranslateWindow(window, *language);
}

void TranslateWindowsWhenShown() {
    // The static guard installs the filter only once. The filter is parented to qApp and sees
    // every object's events.
    static ShowWatcher* watcher = nullptr;
    if (watcher) return;
    watcher = new ShowWatcher(qApp);
    qApp->installEventFilter(watcher);
}

}  // namespace vantrel
