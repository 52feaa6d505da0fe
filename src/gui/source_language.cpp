/*
 * Builds the English source language file. Each registered window is created, given its registry
 * name, and walked for the captions, hints and list items of its named child objects. The result
 * is one "[window]" section of key=text lines per window, followed by the built-in message table
 * under "[Strings]". The exclusion list drops texts the program sets while it runs. The whole text
 * uses CRLF line ends, is encoded as UTF-8 and is written through an atomic file write.
 */
#include "gui/source_language.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeView>
#include <memory>

#include "common/message_table.h"
#include "gui/window_translator.h"
#include "organise/language_file.h"
#include "platform/atomic_file.h"

namespace vantrel {

namespace {

// Texts the program sets while it runs, as window + "." + component (+ ".Hint"), or
// window + "." for a window's caption.
const char* const kExcluded[] = {
    "MainForm.Label9", "MainForm.LogView", "MainForm.Label8", "MainForm.pmiStartDownloadN",
    "MainForm.", "MainForm.pmiShowVT", "MainForm.tbSpeed.Hint", "MainForm.miDStartallDownloads",
    "MainForm.miDStartallDownloads.Hint", "MainForm.miLanguages", "MainForm.tbFTP",
    "MainForm.ProgressView", "MainForm.pmiDownload", "MainForm.miShowVantrel",
    "MainForm.miMonitorClipboard", "MainForm.miBrowserClicks", "MainForm.miShowVantrel.Hint",
    "MainForm.miMonitorClipboard.Hint", "MainForm.miBrowserClicks.Hint",
    "MainForm.pmiRenameFromComment", "MainForm.pmiRenameDefault", "MainForm.pmiStopThread",
    "MainForm.dxpmHangupAtValue", "MainForm.dxpmShutDownAtValue", "dlgProp.edtPath",
    "dlgProp.edtCUserName", "dlgProp.edtReferer", "dlgSearch.cbSubstring", "dlgSplash.",
    "dlgSplash.lblVersion", "dlgOptions.cbUAgent", "dlgOptions.cbNNUrlCatch",
    "dlgOptions.cbIEUrlCatch", "dlgOptions.cbNCUrlCatch", "dlgOptions.cbOperaUrlCatch",
    "dlgOptions.cbNN6UrlCatch", "dlgOptions.lblOptionsCaption", "dlgMessageBox.",
    "dlgMessageBox.Label1", "dlgMessageBox.Button1", "dlgMessageBox.Button2",
    "dlgMessageBox.Button3", "dlgPswd.lblSite", "dlgPswd.lblRealm", "dlgPswd.lblDomain",
    "dlgDropBox.", "dlgDropBox.pmiShowVT", "dlgBrowser.tbAddrEdit", "dlgBrowser.BrowseView",
    "dlgBrowser.pmiCopyURL", "dlgExport.mExport", "dlgExport.mExists", "dlgDialer.",
    "dlgSiteManager.lvSites", "dlgSiteProp.cmbCategory", "dlgSiteManager.pmiCustomize",
    "dlgInstall.", "dlgInstall.btnNext", "dlgInstall.Label21", "dlgInstall.Label1",
    "dlgInstall.Label15", "dlgInstall.cbLanguages", "dlgInstall.Label20",
    "dlgInstall.dlgOpenBrowsers", "dlgInstall.cbAutostart",
};

// Exact, case-sensitive match against every entry, checked in a linear scan.
bool excluded(const QString& key) {
    for (const char* entry : kExcluded)
        if (key == QLatin1String(entry)) return true;
    return false;
}

// Texts without any letter, such as "..." or "0", are not worth translating and are skipped.
bool hasLetter(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
}

// A text as one line of the file: a line break becomes "||".
QString oneLine(QString text) {
    // "\r\n" must be replaced before "\n"; in the other order it would become "\r||". A lone "\r"
    // is left as it is.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("||"));
    return text.replace(QLatin1Char('\n'), QStringLiteral("||"));
}

// `QMenu` is a widget, so it has to be tested before the generic widget case. That case covers a
// tab page: its parent is the `QStackedWidget` inside a `QTabWidget`, and its caption is its tab's
// text. A separator action yields an empty caption, which `hasLetter` then drops.
QString captionOf(QObject* object) {
    if (auto* label = qobject_cast<QLabel*>(object)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(object)) return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(object)) return group->title();
    if (auto* action = qobject_cast<QAction*>(object))
        return action->isSeparator() ? QString() : action->text();
    if (auto* menu = qobject_cast<QMenu*>(object)) return menu->title();
    if (auto* widget = qobject_cast<QWidget*>(object)) {
        auto* stack = qobject_cast<QStackedWidget*>(widget->parentWidget());
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(widget) >= 0) return tabs->tabText(tabs->indexOf(widget));
    }
    return {};
}

// For example, an action with text "&Open" and tool tip "Open" gives no hint, so no Hint line is
// written for it.
QString hintOf(QObject* object) {
    if (auto* action = qobject_cast<QAction*>(object)) {
        // An action's tool tip is its text unless one was given.
        const QString tip = action->toolTip();
        return tip == QString(action->text()).remove(QLatin1Char('&')) ? QString() : tip;
    }
    if (auto* widget = qobject_cast<QWidget*>(object)) return widget->toolTip();
    return {};
}

// `QListWidget` is also a `QAbstractItemView`, so it is tested first to get its item texts. Any
// other item view contributes its horizontal header titles, except a tree view whose header is
// hidden.
QStringList itemsOf(QObject* object) {
    QStringList items;
    if (auto* combo = qobject_cast<QComboBox*>(object)) {
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
    } else if (auto* list = qobject_cast<QListWidget*>(object)) {
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
    } else if (auto* view = qobject_cast<QAbstractItemView*>(object)) {
        auto* tree = qobject_cast<QTreeView*>(view);
        if (view->model() && (!tree || !tree->isHeaderHidden()))
            for (int i = 0; i < view->model()->columnCount(); ++i)
                items << view->model()->headerData(i, Qt::Horizontal).toString();
    }
    return items;
}

// Keys are "component.Caption", "component.Hint" and "component.N" for item N. Exclusion works at
// two levels: "window.component" drops the whole component, while a full key such as
// "MainForm.tbSpeed.Hint" drops only that line. `findChildren` is recursive, so nested components
// appear flat under the window.
void writeWindow(QWidget* window, QString& out) {
    const QString name = window->objectName();
    QStringList lines;
    const auto add = [&](const QString& key, const QString& text) {
        if (hasLetter(text) && !excluded(name + QLatin1Char('.') + key))
            lines << key + QLatin1Char('=') + oneLine(text);
    };
    if (!excluded(name + QLatin1Char('.'))) add(QStringLiteral("Caption"), window->windowTitle());
    for (QObject* child : window->findChildren<QObject*>()) {
        const QString component = child->objectName();
        // Objects with no name cannot be addressed by a language file, and "qt_" names belong to
        // Qt's own internal objects.
        if (component.isEmpty() || component.startsWith(QLatin1String("qt_")) ||
            IsRuntimeText(child) || excluded(name + QLatin1Char('.') + component))
            continue;
        add(component + QStringLiteral(".Caption"), captionOf(child));
        add(component + QStringLiteral(".Hint"), hintOf(child));
        const QStringList items = itemsOf(child);
        for (int i = 0; i < items.size(); ++i)
            add(component + QLatin1Char('.') + QString::number(i), items.at(i));
    }
    // No lines means no "[window]" header at all.
    if (lines.isEmpty()) return;
    out += QLatin1Char('[') + name + QStringLiteral("]\r\n");
    out += lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n");
}

}  // namespace

// Windows are written in the order they were added; duplicate names are not checked.
void WindowRegistry::add(const QString& name, Factory make) {
    windows_.append({name, std::move(make)});
}

QByteArray SourceLanguageText(const WindowRegistry& registry, const QString& desktopFont) {
    QString out = LanguageFile::kHeader.toString() +
                  QStringLiteral("\r\nLanguage=English\r\nCharset=1\r\nFont=") + desktopFont +
                  QStringLiteral("\r\n\r\n");
    for (const auto& [name, make] : registry.windows()) {
        // The `unique_ptr` deletes each window after its section is written, so only one window
        // exists at a time. A factory that returns null is skipped.
        std::unique_ptr<QWidget> window(make());
        if (!window) continue;
        // Overrides the object name the window set itself, so the section name always matches the
        // registry name.
        window->setObjectName(name);
        writeWindow(window.get(), out);
    }
    out += QStringLiteral("[Strings]\r\n");
    const MessageTable messages = MessageTable::builtIn();
    // A message's number is its position in the file. Writing the empty marker for reserved
    // messages keeps every later message at its own index.
    for (int n = 0; n < messages.size(); ++n) {
        const QString text = messages.text(n);
        out += (text.isEmpty() ? LanguageFile::kEmptyMessage.toString() : oneLine(text)) +
               QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

bool WriteSourceLanguage(const QString& path, const WindowRegistry& registry, QString* error) {
    // Uses the application font's family as Font, with file mode 0644.
    return writeFileAtomically(path, SourceLanguageText(registry, QApplication::font().family()),
                               0644, error);
}

}  // namespace vantrel
