// The main window's ways in for links: Paste of any text, a drop on the window, a file of
// links, and the drop box and monitor switches it shares with the tray and the box.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QDropEvent>
#include <QMenu>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include "common/message_table.h"
#include "common/settings_record.h"
#include "engine/download_job.h"
#include "gui/drop_box.h"
#include "gui/main_actions.h"
#include "gui/message_box.h"
#include "gui/options_dialog.h"
#include "gui/sounds_dialog.h"
#include "support/wait_until.h"
#include "window_fixture.h"

namespace vantrel {
namespace {

using test::WindowFixture;

QStringList addresses(WindowFixture& f) {
    QStringList listed;
    const TPrjItems& jobs = f.core.downloads().jobs();
    for (int i = 0; i < jobs.Count(); ++i)
        listed << jobs.Get(i)->URL();
    return listed;
}

// Drops `data` on the window as the desktop does; whether the window took it.
bool drop(MainWindow& w, QMimeData& data) {
    const QPoint at(w.width() / 2, w.height() / 2);
    const Qt::DropActions offered = Qt::CopyAction | Qt::LinkAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent event(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
    return event.isAccepted();
}

TEST(MainWindowCaptureTest, PasteTakesTheLinksOfAnyText) {
    WindowFixture f;
    QApplication::clipboard()->setText("Mirror list:\nsee http://files.example.org/a.zip, then more");
    f.window->actions().paste->trigger();
    EXPECT_TRUE(test::waitUntil([&] { return f.core.downloads().jobs().Count() == 1; }, 5000));
    EXPECT_EQ(addresses(f), QStringList{"http://files.example.org/a.zip"});
}

TEST(MainWindowCaptureTest, ADropOnTheWindowGoesThroughTheCapturePath) {
    struct Case {
        const char* what;
        QByteArray config;
        std::function<void(QMimeData&)> fill;
        bool taken;
        QStringList added;
    };
    const Case cases[] = {
        {"a selection of a page: its links", {},
         [](QMimeData& d) {
             d.setHtml("<p>Get <a href=\"http://files.example.org/b.iso\">the image</a></p>");
             d.setText("Get the image");
         },
         true, {"http://files.example.org/b.iso"}},
        {"a browser's link", {},
         [](QMimeData& d) { d.setUrls({QUrl("http://files.example.org/c.tar.xz")}); }, true,
         {"http://files.example.org/c.tar.xz"}},
        {"dropped addresses refused", "AcceptDroppedURLs=FALSE\n",
         [](QMimeData& d) { d.setUrls({QUrl("http://files.example.org/d.zip")}); }, false, {}},
        {"an image", {}, [](QMimeData& d) { d.setData("image/png", "PNG"); }, false, {}},
    };
    for (const Case& c : cases) {
        WindowFixture f(c.config);
        QMimeData data;
        c.fill(data);
        EXPECT_EQ(drop(*f.window, data), c.taken) << c.what;
        if (!c.added.isEmpty()) {
            EXPECT_TRUE(test::waitUntil([&] { return addresses(f) == c.added; }, 5000)) << c.what;
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(addresses(f), c.added) << c.what;
    }
}

TEST(MainWindowCaptureTest, UrlsFromAFileAreReadAgainstTheirPage) {
    WindowFixture f;
    MainWindow& w = *f.window;
    const QString page = f.home.path() + "/saved.html";
    test::writeFile(page, "<html><body><a href=\"files/e.zip\">e</a></body></html>");
    w.importUrlsFrom(page, "http://files.example.org/pub/");
    EXPECT_TRUE(test::waitUntil([&] { return f.core.downloads().jobs().Count() == 1; }, 5000));
    EXPECT_EQ(addresses(f), QStringList{"http://files.example.org/pub/files/e.zip"});
    EXPECT_EQ(f.core.downloads().jobs().Get(0)->Referer, "http://files.example.org/pub/");

    // A file without links says so.
    const QString empty = f.home.path() + "/notes.txt";
    test::writeFile(empty, "nothing to fetch here");
    w.importUrlsFrom(empty, "http://files.example.org/");
    TdlgMessageBox* box = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (box = w.boxes().current()) != nullptr; }, 5000));
    EXPECT_EQ(box->findChild<QLabel*>("lbText")->text(), Msg(101));
}

TEST(MainWindowCaptureTest, TheDropBoxAndTheMonitorSwitchesFollowEachOther) {
    WindowFixture f("DropBoxType=0\nActualDropBoxType=2\nClipboard=TRUE\n");
    MainWindow& w = *f.window;
    auto* item = w.findChild<QAction*>("pmiDropBox");
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->isEnabled());

    // The tray's item brings the box back as it was, and hides it again.
    item->trigger();
    ASSERT_TRUE(f.capture.dropBox());
    EXPECT_EQ(CurrentSettings()->DropBoxType, TdlgDropBox::kLarge);
    item->trigger();
    EXPECT_EQ(CurrentSettings()->DropBoxType, TdlgDropBox::kNone);
    EXPECT_EQ(CurrentSettings()->ActualDropBoxType, TdlgDropBox::kLarge);
    item->trigger();
    TdlgDropBox* box = f.capture.dropBox();
    ASSERT_TRUE(box);

    // The box's menu switches the clipboard monitor; the window's menus show it when they open.
    MainActions& a = w.actions();
    ASSERT_TRUE(a.monitorClipboard->isChecked());
    emit box->command(TdlgDropBox::kToggleClipboard);
    EXPECT_FALSE(CurrentSettings()->Clipboard);
    auto* tools = w.findChild<QMenu*>("mTools");
    ASSERT_TRUE(tools);
    emit tools->aboutToShow();
    EXPECT_FALSE(a.monitorClipboard->isChecked());
    // ... and the browser clicks through the window: the setting is on while every click is
    // monitored, as the browser host reads it.
    const bool browser = CurrentSettings()->IntegrationTemporaryOff;
    EXPECT_EQ(a.monitorBrowser->isChecked(), browser);
    emit box->command(TdlgDropBox::kToggleBrowserClicks);
    EXPECT_EQ(CurrentSettings()->IntegrationTemporaryOff, !browser);
    EXPECT_EQ(a.monitorBrowser->isChecked(), !browser);

    // The box's own menu and buttons show the same state, and one switch leaves the others.
    EXPECT_FALSE(box->state().monitorClipboard);
    EXPECT_EQ(box->state().monitorBrowserClicks, !browser);
    EXPECT_EQ(box->state().canStop, a.stopAll->isEnabled());
    emit box->command(TdlgDropBox::kToggleClipboard);
    EXPECT_TRUE(box->state().monitorClipboard);
    EXPECT_EQ(box->state().monitorBrowserClicks, !browser);
}

TEST(MainWindowCaptureTest, TheDropBoxOpensOneOptionsDialogThatSavesTheSettings) {
    WindowFixture f("HTTPTimeOut=60\n");
    MainWindow& w = *f.window;
    const QString file = f.home.configHome() + "/Corvano/Vantrel.conf";
    const auto stored = [&file] {
        QFile settings(file);
        return settings.open(QIODevice::ReadOnly) ? settings.readAll() : QByteArray();
    };
    const QByteArray before = stored();
    ASSERT_FALSE(before.isEmpty());

    // OK without a change leaves the settings file as it was, byte for byte.
    ASSERT_TRUE(w.actions().options->isEnabled());
    w.dropBoxCommand(TdlgDropBox::kOptions);
    auto* dialog = w.findChild<TdlgOptions*>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    w.dropBoxCommand(TdlgDropBox::kOptions);
    EXPECT_EQ(w.findChildren<TdlgOptions*>().size(), 1);
    dialog->findChild<QPushButton*>("btnOK")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !w.findChild<TdlgOptions*>(); }));
    EXPECT_EQ(stored(), before);

    // A change is published and saved at once.
    w.actions().options->trigger();
    dialog = w.findChild<TdlgOptions*>();
    ASSERT_TRUE(dialog);
    dialog->findChild<QSpinBox*>("edtHTTPTimeOut")->setValue(120);
    // A shorter history asks before the file is cut; the period is stored either way.
    dialog->findChild<QComboBox*>("cmbHistory")->setCurrentIndex(0);
    dialog->findChild<QPushButton*>("btnOK")->click();
    EXPECT_EQ(CurrentSettings()->HTTPTimeOut, 120);
    EXPECT_EQ(CurrentSettings()->HistoryPeriod, 31);
    EXPECT_TRUE(stored().contains("HTTPTimeOut=120"));
    TdlgMessageBox* box = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (box = w.boxes().current()) != nullptr; }, 5000));
    EXPECT_EQ(box->findChild<QLabel*>("lbText")->text(), Msg(250));
    box->noButton()->click();

    // "Set up sounds" opens the sounds window over the dialog; closing it allows Apply.
    w.actions().options->trigger();
    dialog = w.findChild<TdlgOptions*>();
    ASSERT_TRUE(dialog);
    ASSERT_FALSE(dialog->findChild<QPushButton*>("btnApply")->isEnabled());
    dialog->findChild<QPushButton*>("btnSetupSounds")->click();
    auto* sounds = dialog->findChild<TdlgSounds*>();
    ASSERT_TRUE(sounds);
    EXPECT_TRUE(sounds->isVisible());
    sounds->reject();
    EXPECT_TRUE(dialog->findChild<QPushButton*>("btnApply")->isEnabled());
}

}  // namespace
}  // namespace vantrel
