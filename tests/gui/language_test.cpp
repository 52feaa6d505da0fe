/*
 * Tests loading a language file and applying it to windows by component name. textsOf gathers each
 * named child's visible texts under keys shaped like the file's entries, so a window can be
 * compared before and after translation. The fixture loads categories and opens the site table so
 * the dialogs built here have data, and it unloads any language afterwards so later tests start
 * untranslated. The last two tests write a source language file from registered windows and check
 * that loading it back changes nothing, and that run-time texts stay out of it.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QTreeView>

#include "common/message_table.h"
#include "gui/category_dialog.h"
#include "gui/organise_windows.h"
#include "gui/site_manager_dialog.h"
#include "gui/source_language.h"
#include "gui/window_translator.h"
#include "gui_fixture.h"
#include "organise/category_list.h"
#include "organise/language_file.h"
#include "organise/site_table.h"

namespace vantrel {
namespace {

// Every text a language file can reach in a window, by component and property.
QMap<QString, QString> textsOf(QWidget* window) {
    QMap<QString, QString> texts;
    // The window title sits under the key Caption, as the file names it.
    texts.insert("Caption", window->windowTitle());
    for (QObject* child : window->findChildren<QObject*>()) {
        const QString name = child->objectName();
        // Unnamed children are skipped, since the file reaches components only by name.
        if (name.isEmpty()) continue;
        if (auto* label = qobject_cast<QLabel*>(child)) texts.insert(name, label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(child)) texts.insert(name, button->text());
        if (auto* group = qobject_cast<QGroupBox*>(child)) texts.insert(name, group->title());
        if (auto* action = qobject_cast<QAction*>(child)) texts.insert(name, action->text());
        // Every named widget contributes its tooltip under name.Hint, even an empty one, so a
        // change from empty is caught as well.
        if (auto* widget = qobject_cast<QWidget*>(child))
            texts.insert(name + ".Hint", widget->toolTip());
        // Combo items and tabs are keyed by their index.
        if (auto* combo = qobject_cast<QComboBox*>(child))
            for (int i = 0; i < combo->count(); ++i)
                texts.insert(name + "." + QString::number(i), combo->itemText(i));
        if (auto* tabs = qobject_cast<QTabWidget*>(child))
            for (int i = 0; i < tabs->count(); ++i)
                texts.insert(name + ".tab" + QString::number(i), tabs->tabText(i));
    }
    return texts;
}

class LanguageTest : public test::GuiTest {
protected:
    LanguageTest() {
        organiser->categories().Load(dataFolder() + "Category.dat");
        organiser->sites().open();
    }
    // Unloading here keeps a language loaded by one test from reaching the next.
    ~LanguageTest() override { UnloadLanguage(); }
};

TEST_F(LanguageTest, AFileTranslatesComponentsByName) {
    // Some entries must have no effect: noSuchThing matches no component, and lvSites.99 is past
    // the last column.
    const QByteArray file =
        "[Intl File 4.0]\r\n"
        "Language=Deutsch\r\n"
        "[dlgCategory]\r\n"
        "Caption=Kategorie-Eigenschaften\r\n"
        "lblName.Caption=Kategorie&name:\r\n"
        "cbExtensions.Caption=Dateien mit &Endungen einsortieren:\r\n"
        "btnBrowse.Hint=Einen Ordner w\xc3\xa4hlen\r\n"
        "noSuchThing.Caption=ignored\r\n"
        "[dlgSiteManager]\r\n"
        "tbAdd.Caption=&Hinzuf\xc3\xbcgen\r\n"
        "lvSites.1=Verbindungen\r\n"
        "lvSites.99=beyond the end\r\n"
        "[Strings]\r\n";
    test::writeFile(home.path() + "/vt_de.int", file);
    ASSERT_TRUE(LoadLanguage(home.path() + "/vt_de.int"));

    TCategory node;
    node.CatID = 21;
    TdlgCategory dialog(node, "/d/");
    TranslateWindow(&dialog);
    EXPECT_EQ(dialog.windowTitle(), "Kategorie-Eigenschaften");
    EXPECT_EQ(dialog.findChild<QLabel*>("lblName")->text(), "Kategorie&name:");
    // cbExtensions is a group box, so its Caption entry sets the title.
    EXPECT_EQ(dialog.findChild<QGroupBox*>("cbExtensions")->title(),
              "Dateien mit &Endungen einsortieren:");
    EXPECT_EQ(dialog.findChild<QWidget*>("btnBrowse")->toolTip(),
              QString::fromUtf8("Einen Ordner w\xc3\xa4hlen"));

    // A window translated when it is shown: the texts it sets for its node stay its own.
    TranslateWindowsWhenShown();
    TCategory filterNode;
    filterNode.CatID = 30;
    // A filter node makes the dialog set its own title and label, and those texts must win over
    // the file.
    filterNode.CatType = TCategory::kFilter;
    TdlgCategory filter(filterNode, "/d/");
    filter.show();
    EXPECT_EQ(filter.windowTitle(), Msg(180));
    EXPECT_EQ(filter.findChild<QLabel*>("lblName")->text(), Msg(181));
    filter.hide();

    TdlgSiteManager manager(organiser->sites(), organiser->categories(), nullptr);
    TranslateWindow(&manager);
    EXPECT_EQ(manager.findChild<QAction*>("tbAdd")->text(), QString::fromUtf8("&Hinzuf\xc3\xbcgen"));
    // lvSites.1 renames header column 1 of the site list.
    EXPECT_EQ(manager.list()->model()->headerData(1, Qt::Horizontal).toString(), "Verbindungen");
}

TEST_F(LanguageTest, TheSourceFileLoadedBackChangesNoText) {
    WindowRegistry registry;
    RegisterOrganiseWindows(registry, *organiser, &values);
    // Writes a language file from the current texts of the registered windows.
    const QByteArray source = SourceLanguageText(registry, QApplication::font().family());
    // Reserved messages keep their places: message 17 is empty, 18 is not.
    const LanguageFile file = LanguageFile::parse(source);
    // Messages parsed from the source on top of the built-ins must equal the built-ins one for
    // one, reserved empty ones included.
    const MessageTable messages = file.messages(MessageTable::builtIn());
    for (int n = 0; n < MessageTable::kBuiltInCount; ++n)
        ASSERT_EQ(messages.text(n), MessageTable::builtIn().text(n)) << "message " << n;
    // One message line per built-in message, and no more.
    EXPECT_EQ(file.messageLines().size(), MessageTable::kBuiltInCount);
    EXPECT_TRUE(source.contains("[dlgCategory]\r\nCaption=Category properties\r\n"));
    EXPECT_FALSE(source.contains("[dlgSiteManager]\r\nCaption=Site Manager\r\nlvSites."));

    // Each window is built, named after its registry key so the file's section matches it,
    // translated with the source file, and must keep every text and its font.
    for (const auto& [name, make] : registry.windows()) {
        std::unique_ptr<QWidget> window(make());
        window->setObjectName(name);
        const auto before = textsOf(window.get());
        TranslateWindow(window.get(), file);
        EXPECT_EQ(textsOf(window.get()), before) << name.toStdString();
        EXPECT_EQ(window->font(), QApplication::font()) << name.toStdString();
    }
}

TEST_F(LanguageTest, RunTimeTextsAreNeitherWrittenNorTranslated) {
    WindowRegistry registry;
    // One label keeps its designed text; the other is tagged kRuntimeText, marking text set while
    // the program runs.
    registry.add("dlgSample", [] {
        auto* window = new QWidget;
        auto* fixed = new QLabel("Designed text", window);
        fixed->setObjectName("lblFixed");
        auto* live = new QLabel("Set while running", window);
        live->setObjectName("lblLive");
        live->setProperty("languageTag", kRuntimeText);
        return window;
    });
    const QByteArray source = SourceLanguageText(registry, "Sans");
    EXPECT_TRUE(source.contains("lblFixed.Caption=Designed text"));
    // The kRuntimeText tag keeps the label out of the written file entirely.
    EXPECT_FALSE(source.contains("lblLive"));
    // A window with nothing to translate has no section.
    WindowRegistry empty;
    empty.add("dlgEmpty", [] { return new QWidget; });
    EXPECT_FALSE(SourceLanguageText(empty, "Sans").contains("[dlgEmpty]"));
}

}  // namespace
}  // namespace vantrel
