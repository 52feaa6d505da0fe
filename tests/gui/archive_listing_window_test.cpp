// The archive listing window as a user meets it: a ZIP with a comment, and a solid RAR with the
// notice. Screenshots go to VANTREL_SCREENSHOTS (or the test's folder), in the light and a
// dark palette, for a person to look at.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <QTreeView>

#include "archive/zip_end_record.h"
#include "gui/archive_listing_dialog.h"
#include "gui/archive_listing_model.h"
#include "support/archive_writers.h"
#include "support/dark_palette.h"

namespace vantrel {
namespace {

// Builds a ZIP in memory, finds its end record within the last 200 bytes, passing the full file
// size so offsets are absolute, then parses the central directory slice at the place derived from
// that record, and collects the file entries.
ArchiveListing zipListing() {
    test::ZipWriter zip;
    zip.add("README.txt", QByteArray(1200, 'r'));
    zip.add("docs/", "");
    zip.add(
        "docs/manual-\xC3\xA9"
        "dition.pdf",
        QByteArray(48000, 'm'));
    // Bit 11 of the general purpose flags marks this entry's name as UTF-8, so the test expects it
    // back as "docs/manual-édition.pdf".
    zip.entries.last().flags = 0x0800;
    zip.add("src/main.cpp", QByteArray(5300, 'c'));
    zip.add("src/very/deep/folder/with/a/rather/long/path/name/settings.json", "{}");
    zip.add("images/banner.png", QByteArray(150000, 'p'));
    // Given a comment so that the window shows its comment box; the solid RAR listing has none,
    // and that window must show no box.
    zip.comment = "Release 2.4 - built 2025-01-01.\r\nSee README.txt for what changed.";
    const QByteArray file = zip.build();
    QString error;
    ZipEndRecord end = *ZipEndRecord::find(file.right(200), file.size());
    const auto place = ZipDirectoryPlace::of(end, &error);
    ArchiveListing listing;
    listing.kind = ArchiveListing::Kind::kZip;
    listing.comment = end.comment;
    listing.zip = *ZipDirectory::parse(QByteArrayView(file).sliced(place->start, place->size),
                                       *place, &error);
    listing.collectFiles();
    return listing;
}

ArchiveListing solidRarListing() {
    test::Rar4Writer rar;
    rar.solid = true;
    for (int i = 0; i < 4; ++i)
        rar.add("track" + QByteArray::number(i + 1) + ".flac", QByteArray(20000 * (i + 1), 'a'));
    const QByteArray file = rar.build();
    // Walks the whole archive from offset 0; the listing takes its blocks and solid flag from that
    // walk.
    RarWalk walk(file.size());
    walk.advance(file, 0);
    ArchiveListing listing;
    listing.kind = ArchiveListing::Kind::kRar;
    listing.rarBlocks = walk.blocks();
    listing.solid = walk.solid();
    listing.collectFiles();
    return listing;
}

// Shows the window, lets it lay out and paint, and saves it as <name>-<light|dark>@<scale>.png.
void saveShots(QWidget& window, const QString& name) {
    // Falls back to the current directory when the variable is unset, and creates the folder if
    // needed.
    const QString folder = qEnvironmentVariable("VANTREL_SCREENSHOTS", QDir::currentPath());
    QDir().mkpath(folder);
    // The starting palette is kept so it can be restored at the end; otherwise the dark palette
    // would leak into later tests.
    const QPalette light = QApplication::palette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? test::darkPalette() : light);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 10000));
        // After the window is exposed, a short wait lets layout and painting finish before the
        // grab.
        QTest::qWait(50);
        const QPixmap shot = window.grab();
        // The file name carries the name, light or dark, the pixel ratio rounded to a whole
        // number, and the Qt platform name, so shots taken on different screens or platforms do
        // not overwrite one another.
        const QString path = QStringLiteral("%1/%2-%3@%4-%5.png")
                                 .arg(folder, name, dark ? "dark" : "light")
                                 .arg(qRound(shot.devicePixelRatio()))
                                 .arg(QGuiApplication::platformName());
        EXPECT_TRUE(shot.save(path)) << path.toStdString();
        // A width above 400 pixels shows the window was laid out before it was grabbed.
        EXPECT_GT(shot.width(), 400);
    }
    QApplication::setPalette(light);
}

class ArchiveListingWindowTest : public ::testing::Test {
protected:
    // Uses the Fusion style in every test of this fixture, so the shots do not depend on the
    // platform's default style.
    void SetUp() override { QApplication::setStyle(QStyleFactory::create("Fusion")); }
};

TEST_F(ArchiveListingWindowTest, AZipListsItsFilesAllPickedWithItsComment) {
    const ArchiveListing listing = zipListing();
    TdlgArchiveListing window(listing);
    EXPECT_EQ(window.windowTitle(), "Archives listing");
    auto* view = window.findChild<QTreeView*>();
    ASSERT_TRUE(view);
    // Folders are not listed; every file starts picked.
    ASSERT_EQ(view->model()->rowCount(), 5);
    EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), "Path");
    EXPECT_EQ(view->model()->headerData(5, Qt::Horizontal).toString(), "Attributes");
    EXPECT_EQ(window.pickedFiles(), (QList<qsizetype>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(view->isSortingEnabled());
    auto* comment = window.findChild<QPlainTextEdit*>();
    ASSERT_TRUE(comment);
    EXPECT_TRUE(comment->toPlainText().startsWith("Release 2.4"));
    EXPECT_EQ(view->model()->index(1, 0).data().toString(),
              QString::fromUtf8("docs/manual-édition.pdf"));
    EXPECT_EQ(view->model()->index(0, 5).data().toString(), "-rw-r--r--");

    // Unpicking everything leaves nothing to confirm.
    auto* ok = window.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    // Unchecking row 2 drops index 2 from pickedFiles, while OK stays enabled because four files
    // are still picked.
    view->model()->setData(view->model()->index(2, 0), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(window.pickedFiles(), (QList<qsizetype>{0, 1, 3, 4}));
    EXPECT_TRUE(ok->isEnabled());
    ASSERT_NO_FATAL_FAILURE(saveShots(window, "archive-listing-zip"));
    // Triggers the view's "Uncheck" action, which unpicks every file; with none left, OK is
    // disabled.
    for (QAction* action : view->actions())
        if (action->text().contains("Uncheck")) action->trigger();
    EXPECT_TRUE(window.pickedFiles().isEmpty());
    EXPECT_FALSE(ok->isEnabled());
}

TEST_F(ArchiveListingWindowTest, ASolidRarSaysSoAndKeepsArchiveOrder) {
    const ArchiveListing listing = solidRarListing();
    TdlgArchiveListing window(listing);
    auto* view = window.findChild<QTreeView*>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->model()->rowCount(), 4);
    // A solid archive must keep archive order, so its view does not allow sorting.
    EXPECT_FALSE(view->isSortingEnabled());
    bool notice = false;
    for (QLabel* label : window.findChildren<QLabel*>())
        notice = notice || label->text().startsWith("This is a SOLID archive");
    EXPECT_TRUE(notice);
    EXPECT_FALSE(window.findChild<QPlainTextEdit*>());
    ASSERT_NO_FATAL_FAILURE(saveShots(window, "archive-listing-solid-rar"));
}

TEST(ArchiveListingModel, ColumnTexts) {
    ArchiveEntry e;
    e.size = 1000;
    e.packed = 455;
    e.modified = {0x5A21, 0x6000};
    // 455 packed of 1000 is 45.5%, shown rounded as 46%.
    EXPECT_EQ(ArchiveListingModel::ratioText(e), "46%");
    // The two values are a packed DOS date and time; 0x6000 holds hour 12 in its top five bits,
    // with minutes and seconds zero. A zero pair gives an empty text.
    EXPECT_EQ(ArchiveListingModel::dateTimeText(e.modified), "01.01.2025 12:00:00");
    EXPECT_EQ(ArchiveListingModel::dateTimeText({0, 0}), "");
    e.attributes = 0x21;
    // DOS attributes 0x21 are read-only (0x01) and archive (0x20), shown as R and A.
    EXPECT_EQ(ArchiveListingModel::attributesText(e), "RA");
    e.unixMode = true;
    e.attributes = 0100750;
    // With unixMode set, the attributes are read as a Unix mode: 0100750 is a regular file with
    // rwx for the owner, r-x for the group and nothing for others.
    EXPECT_EQ(ArchiveListingModel::attributesText(e), "-rwxr-x---");
    e.size = 0;
    // A size of 0 gives "-" rather than a ratio, so nothing is divided by zero.
    EXPECT_EQ(ArchiveListingModel::ratioText(e), "-");
}

}  // namespace
}  // namespace vantrel
