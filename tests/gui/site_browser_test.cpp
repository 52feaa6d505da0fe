#include "gui/site_browser.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTreeWidget>

#include "support/fake_ftp_listing.h"
#include "support/window_screenshots.h"

namespace vantrel {
namespace {

const QByteArray kListing =
    "<HTML><PRE>\r\n"
    "drwxr-xr-x    2 0        0            4096 Dec 14 09:12 <a href=\"docs/\">docs</a>\r\n"
    "drwxr-xr-x    2 0        0            4096 Nov 02 17:40 <a href=\"old releases/\">old "
    "releases</a>\r\n"
    "-rw-r--r--    1 0        0         2411840 Dec 14 09:12 <a "
    "href=\"tool-2.4.1.tar.gz\">tool-2.4.1.tar.gz</a>\r\n"
    "-rw-r--r--    1 0        0             566 Dec 14 09:12 <a "
    "href=\"tool-2.4.1.tar.gz.sig\">tool-2.4.1.tar.gz.sig</a>\r\n"
    "-rw-r--r--    1 0        0        73400320 Dec 10 11:03 <a "
    "href=\"tool-2.4.1-x86_64.iso\">tool-2.4.1-x86_64.iso</a>\r\n"
    "-rw-r--r--    1 0        0            2048 Dec 01 08:00 <a href=\"README\">README</a>\r\n";

QTreeWidget* listOf(TdlgBrowser& window) {
    return window.findChild<QTreeWidget*>("lvFiles");
}

void fillLinks(TdlgBrowser& window) {
    window.addLink("http://127.0.0.1/pub/tool-setup.exe", "Installer (12 MB)", true);
    window.addLink("http://127.0.0.1/pub/tool-portable.zip", "Portable", true);
    window.addLink("http://127.0.0.1/pub/index.html", "Home", false);
    window.addLink("http://127.0.0.1/pub/Read%20Me.txt", "Read me first", false);
    window.addLink("http://127.0.0.1/img/zip.png", "ZIP archive", false);
}

TEST(SiteBrowser, Screenshots) {
    test::FakeFtpListing source;
    EXPECT_EQ(test::saveScreenshots("site-browser-links",
                                    [] {
                                        auto* window = new TdlgBrowser;
                                        fillLinks(*window);
                                        return window;
                                    })
                  .size(),
              2);
    EXPECT_EQ(test::saveScreenshots("site-browser-archive",
                                    [] {
                                        auto* window = new TdlgBrowser;
                                        window->addArchiveItem("tool/bin/tool", "14.12.2026 09:12",
                                                               "1C291CA3", true, 1572864, 640000);
                                        window->addArchiveItem("tool/README", "14.12.2026 09:12",
                                                               "5E0B6A11", false, 2048, 980);
                                        window->addArchiveItem("tool/LICENSE", "01.01.2026 00:00",
                                                               "0A1B2C3D", false, 950, 600);
                                        return window;
                                    })
                  .size(),
              2);
    EXPECT_EQ(test::saveScreenshots("site-browser-ftp",
                                    [&source] {
                                        auto* window = new TdlgBrowser;
                                        window->browseFtp(source, "ftp://127.0.0.1:2121/pub/");
                                        source.finish(kListing);
                                        listOf(*window)->topLevelItem(2)->setCheckState(
                                            0, Qt::Checked);
                                        return window;
                                    })
                  .size(),
              2);
}

TEST(SiteBrowser, OffersLinksAndTellsWhichWereChosen) {
    TdlgBrowser window;
    fillLinks(window);
    EXPECT_EQ(window.chosenRows(), QList<int>({0, 1}));
    EXPECT_EQ(window.statusText(), "2 file(s) selected for download, total size is Unknown");
    // An item of another kind is refused.
    EXPECT_FALSE(window.addArchiveItem("a/b", "", "", true, 1, 1));
    auto* refusal = window.findChild<QMessageBox*>();
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->text(), "TBrowseForm types error");
    refusal->close();
    EXPECT_EQ(listOf(window)->topLevelItemCount(), 5);

    listOf(window)->clearSelection();
    listOf(window)->topLevelItem(3)->setSelected(true);
    QSignalSpy copied(&window, &TdlgBrowser::copiedToClipboard);
    for (QAction* action : listOf(window)->actions())
        if (action->text() == "Copy URL to clipboard") action->trigger();
    ASSERT_EQ(copied.size(), 1);
    EXPECT_EQ(copied[0][0].toString(), "http://127.0.0.1/pub/Read%20Me.txt\r\n");
    EXPECT_EQ(QApplication::clipboard()->text(), "http://127.0.0.1/pub/Read%20Me.txt\r\n");
}

TEST(SiteBrowser, SortsSizesAsSizes) {
    TdlgBrowser window;
    window.addArchiveItem("big.bin", "", "", false, 1572864, 1);
    window.addArchiveItem("small.txt", "", "", false, 950, 1);
    window.addArchiveItem("mid.doc", "", "", false, 2048, 1);
    QTreeWidget* list = listOf(window);
    list->sortItems(3, Qt::AscendingOrder);
    EXPECT_EQ(list->topLevelItem(0)->text(3), "950  ");
    EXPECT_EQ(list->topLevelItem(1)->text(3), "2.0 K");
    EXPECT_EQ(list->topLevelItem(2)->text(3), "1.50 M");
}

TEST(SiteBrowser, TheFtpBrowserKeepsCheckedFilesAndAsksBeforeClosingEmpty) {
    test::FakeFtpListing source;
    TdlgBrowser window;
    window.show();
    window.browseFtp(source, "ftp://me:secret@127.0.0.1:2121/pub");
    source.finish(kListing);
    EXPECT_FALSE(window.windowTitle().contains("secret"));
    EXPECT_EQ(window.windowTitle(), "Vantrel FTP folder view: ftp://127.0.0.1:2121/pub/");
    QTreeWidget* list = listOf(window);
    ASSERT_EQ(list->topLevelItemCount(), 6);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "docs");

    // "Download" with nothing checked asks; the window stays open.
    window.accept();
    auto* question = window.findChild<QMessageBox*>();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(),
              "You have no selected files to download (files with checked boxes). Do you want to "
              "close FTP Browser?");
    question->button(QMessageBox::No)->click();
    EXPECT_TRUE(window.isVisible());

    list->topLevelItem(4)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(window.chosenFiles().keys(),
              QStringList({"ftp://127.0.0.1:2121/pub/tool-2.4.1-x86_64.iso"}));
    // Only what goes to the add path carries the login (which the add path takes out again).
    EXPECT_EQ(window.ftpAddressesToAdd(),
              QStringList({"ftp://me:secret@127.0.0.1:2121/pub/tool-2.4.1-x86_64.iso"}));
    EXPECT_EQ(window.statusText(), "1 file(s) selected for download, total size is 70.00 M");
    // Leaving the folder and coming back keeps the check.
    list->topLevelItem(0)->setSelected(true);
    emit list->itemActivated(list->topLevelItem(0), 1);
    EXPECT_EQ(source.started.last(), "ftp://127.0.0.1:2121/pub/docs/");
    source.finish("<HTML><PRE>\r\n");
    for (QAction* action : window.findChildren<QAction*>())
        if (action->text() == "Up") action->trigger();
    source.finish(kListing);
    EXPECT_EQ(list->topLevelItem(4)->checkState(0), Qt::Checked);
    // The login went to the connection, never into an address.
    for (const QString& address : source.started)
        EXPECT_FALSE(address.contains("secret"));
    EXPECT_EQ(source.logins.first(), "me:secret");
}

}  // namespace
}  // namespace vantrel
