// "Sounds setup" and "Speed Monitor color scheme": what they show, what OK gives back, the
// questions they ask without waiting in an event loop, and how the main window stores and
// redraws what they chose.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "common/message_table.h"
#include "common/program_log.h"
#include "common/settings_record.h"
#include "gui/sound_player.h"
#include "gui/sounds_dialog.h"
#include "gui/speed_colors_dialog.h"
#include "gui/speed_monitor.h"
#include "gui/theme_colors.h"
#include "support/screenshots.h"
#include "window_fixture.h"

namespace vantrel {
namespace {

template <typename T>
T* waitForChild(QObject* parent, const char* name) {
    T* found = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        found = parent->findChild<T*>(name);
        return found && found->isVisible();
    })) << name;
    return found;
}

QString rowFile(const TdlgSounds& dialog, int row) {
    return dialog.list()->topLevelItem(row)->text(1);
}

class SoundsDialogTest : public ::testing::Test {
protected:
    SoundsDialogTest() {
        TDataRec settings;
        settings.Sounds = "a.wav;b.wav";
        PublishSettings(settings);
        dialog = std::make_unique<TdlgSounds>(CurrentSettings()->Sounds, player);
    }

    // Picks `file` in the open file dialog as a user typing its name would.
    void pick(const QString& file) {
        auto* files = waitForChild<QFileDialog>(dialog.get(), "dlgOpenSound");
        ASSERT_NE(files, nullptr);
        files->selectFile(file);
        static_cast<QDialog*>(files)->accept();
    }

    test::ScopedSettings restore;
    SoundPlayer player;
    std::unique_ptr<TdlgSounds> dialog;
};

TEST_F(SoundsDialogTest, RowsShowTheEventsAndOkGivesBackFiveEntries) {
    dialog->open();
    ASSERT_EQ(dialog->list()->topLevelItemCount(), 5);
    EXPECT_EQ(dialog->list()->headerItem()->text(0), "Event");
    EXPECT_EQ(dialog->list()->headerItem()->text(1), "Sound file");
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(dialog->list()->topLevelItem(row)->text(0), Msg(274 + row));
        EXPECT_EQ(rowFile(*dialog, row), row == 0 ? "a.wav" : "b.wav");
    }
    EXPECT_FALSE(dialog->playButton()->isEnabled());
    dialog->list()->setCurrentItem(dialog->list()->topLevelItem(3));
    EXPECT_TRUE(dialog->playButton()->isEnabled());
    // Playing never waits for the sound, with or without an audio output.
    QTest::mouseClick(dialog->playButton(), Qt::LeftButton);
    test::saveScreenshot(dialog.get(), "sounds-setup");

    QSignalSpy accepted(dialog.get(), &QDialog::accepted);
    dialog->findChild<QPushButton*>("btnOK")->click();
    EXPECT_EQ(accepted.size(), 1);
    EXPECT_EQ(dialog->sounds(), "a.wav;b.wav;b.wav;b.wav;b.wav");
}

TEST_F(SoundsDialogTest, BrowseAsksAgainUntilTheChosenFileExists) {
    QTemporaryDir dir;
    const QString real = dir.filePath("ding.oga");
    QFile(real).open(QIODevice::WriteOnly);
    dialog->open();
    dialog->browse();
    // With no row selected, Browse works on the first.
    EXPECT_EQ(dialog->list()->currentItem(), dialog->list()->topLevelItem(0));

    pick(dir.filePath("missing.wav"));
    auto* box = waitForChild<QMessageBox>(dialog.get(), "dlgNoSuchFile");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), Msg(6));
    EXPECT_EQ(box->windowTitle(), "Vantrel");
    test::saveScreenshot(box, "sounds-no-such-file");
    EXPECT_EQ(rowFile(*dialog, 0), "a.wav");
    box->button(QMessageBox::Ok)->click();

    pick(real);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowFile(*dialog, 0) == real; }));
    EXPECT_EQ(dialog->sounds(), real + ";b.wav;b.wav;b.wav;b.wav");
}

TEST_F(SoundsDialogTest, TheProgramsOwnSoundIsFoundWithoutAFolder) {
    TDataRec settings = *CurrentSettings();
    QTemporaryDir data;
    settings.DataFolder = data.path() + "/";
    settings.Sounds = "start.wav;;x";
    PublishSettings(settings);
    EXPECT_EQ(player.fileFor(SoundFiles::kAdded), ":/sounds/start.wav");
    EXPECT_TRUE(QFile(":/sounds/start.wav").size() > 44);
    EXPECT_EQ(player.fileFor(SoundFiles::kStarted), "");  // an empty entry plays nothing
    EXPECT_EQ(player.fileFor(-1, "nowhere.wav"), "");
    // The user's data folder comes first.
    QFile(settings.DataFolder + "start.wav").open(QIODevice::WriteOnly);
    EXPECT_EQ(player.fileFor(SoundFiles::kAdded), settings.DataFolder + "start.wav");
}

TEST_F(SoundsDialogTest, AMissingSoundIsLoggedOnceAndNothingWaitsForIt) {
    QTemporaryDir logs;
    ProgramLog::configure({.forced = true, .folder = logs.path()});
    for (int i = 0; i < 3; ++i)
        player.play(-1, "gone.wav");
    player.play(SoundFiles::kCompleted);  // b.wav, not found either
    QFile log(ProgramLog::path());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_EQ(text.count("Sound file not found: gone.wav"), 1) << text.constData();
    EXPECT_EQ(text.count("Sound file not found: b.wav"), 1) << text.constData();
    ProgramLog::configure({});
}

TEST(BandTextTest, DarkBandsGetWhiteTextAndLightOnesBlack) {
    struct Case {
        QColor band;
        QColor text;
    };
    const Case cases[] = {
        {QColor(0x30, 0x8c, 0xc6), Qt::white},  // the Fusion highlight
        {QColor(0x35, 0x84, 0xe4), Qt::white},  // a dark scheme's blue
        {QColor(0x00, 0x00, 0x80), Qt::white},  // navy: too dark for black text
        {QColor(0x20, 0x20, 0x20), Qt::white},
        {QColor(0xff, 0xd7, 0x00), Qt::black},  // a yellow highlight
        {QColor(0xad, 0xd8, 0xe6), Qt::black},
        {QColor(Qt::white), Qt::black},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThemeColors::bandText(c.band), c.text) << c.band.name().toStdString();
}

class DiagColorsTest : public ::testing::Test {
protected:
    TdlgDiagColors::Colors colors{0x1BC230, 0x05670D, 0x53F253, 0x011401};
    TdlgDiagColors dialog{colors, 5};
};

TEST_F(DiagColorsTest, ShowsTheColorsAndGivesBackWhatWasChosen) {
    dialog.open();
    EXPECT_EQ(dialog.windowTitle(), "Speed Monitor color scheme");
    EXPECT_EQ(dialog.colors(), colors);
    EXPECT_EQ(dialog.interval(), 5);
    EXPECT_EQ(dialog.findChild<QLabel*>("lblBackTop")->text(), "Background top color:");
    // The swatch of the top row shows the final colour, the bottom row's the start colour.
    EXPECT_EQ(dialog.swatch(TdlgDiagColors::kTop)->toolTip(), "#0D6705");
    EXPECT_EQ(dialog.swatch(TdlgDiagColors::kBottom)->toolTip(), "#30C21B");
    test::saveScreenshot(&dialog, "speed-monitor-colors");

    QTest::mouseClick(dialog.chooseButton(TdlgDiagColors::kMain), Qt::LeftButton);
    auto* chooser = waitForChild<QColorDialog>(&dialog, "dlgColor");
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->currentColor(), ThemeColors::fromBgr(colors.main));
    chooser->setCurrentColor(QColor(0xff, 0x10, 0x20));
    chooser->accept();
    dialog.intervalBox()->setValue(9);  // the box keeps to 1..5
    EXPECT_EQ(dialog.interval(), 5);
    dialog.intervalBox()->setValue(2);

    auto expected = colors;
    expected.main = 0x2010ff;
    EXPECT_EQ(dialog.colors(), expected);
    EXPECT_EQ(dialog.interval(), 2);
}

TEST_F(DiagColorsTest, ResetAsksFirst) {
    QSignalSpy reset(&dialog, &TdlgDiagColors::resetConfirmed);
    dialog.open();
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        dialog.findChild<QPushButton*>("btnReset")->click();
        auto* box = waitForChild<QMessageBox>(&dialog, "dlgResetColors");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), Msg(305));
        EXPECT_EQ(box->windowTitle(), dialog.windowTitle());
        if (answer == QMessageBox::Yes) test::saveScreenshot(box, "speed-monitor-colors-reset");
        box->button(answer)->click();
        QTest::qWait(0);
    }
    EXPECT_EQ(reset.size(), 1);
}

TEST_F(DiagColorsTest, TheBandFollowsThePalette) {
    auto* title = dialog.band()->findChild<QLabel*>();
    ASSERT_NE(title, nullptr);
    QPalette yellow = dialog.palette();
    yellow.setColor(QPalette::Highlight, QColor(0xff, 0xd7, 0x00));
    dialog.setPalette(yellow);
    EXPECT_EQ(dialog.band()->palette().color(QPalette::Window), QColor(0xff, 0xd7, 0x00));
    EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(Qt::black));
    QPalette navy = yellow;
    navy.setColor(QPalette::Highlight, QColor(0x00, 0x00, 0x80));
    dialog.setPalette(navy);
    EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(Qt::white));
}

TEST(SpeedGraphTest, TheBackgroundRunsFromTheBottomColorUpToTheTopColor) {
    SpeedGraph graph;
    graph.resize(200, 100);
    graph.setColors(/*start, bottom*/ 0x0000ff, /*final, top*/ 0xff0000, 0xffffff, 0x000000);
    graph.setColumns(std::deque<qint64>(200, 1000));
    const QImage image = graph.grab().toImage();
    const QColor low = image.pixelColor(image.width() / 2, image.height() * 9 / 10);
    const QColor high = image.pixelColor(image.width() / 2, image.height() / 5);
    EXPECT_GT(low.red(), low.blue()) << low.name().toStdString();
    EXPECT_GT(high.blue(), high.red()) << high.name().toStdString();
}

// The main window opens both dialogs, one at a time, and stores what OK chose.
class MainWindowDialogsTest : public ::testing::Test {
protected:
    test::WindowFixture fixture;
    MainWindow& window = *fixture.window;
};

TEST_F(MainWindowDialogsTest, ADoubleClickOnTheGraphAdjustsTheSpeedMonitor) {
    window.show();
    QTest::mouseDClick(window.speedMonitor().graph(), Qt::LeftButton);
    auto* dialog = waitForChild<TdlgDiagColors>(&window, "dlgDiagColors");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(&window.adjustSpeedMonitor(), dialog);  // a second request raises the first

    // Restored defaults hold even when the dialog is then cancelled.
    TDataRec changed = *CurrentSettings();
    changed.DiagramMainColor = 0x123456;
    PublishSettings(changed);
    emit dialog->resetConfirmed();
    EXPECT_EQ(CurrentSettings()->DiagramMainColor, CurrentSettings()->DefDiagramMainColor);
    EXPECT_EQ(dialog->colors().main, CurrentSettings()->DefDiagramMainColor);
    dialog->reject();

    TdlgDiagColors& again = window.adjustSpeedMonitor();
    EXPECT_TRUE(again.isVisible());
    again.intervalBox()->setValue(2);
    auto colors = again.colors();
    colors.shadow = 0x202020;
    again.setColors(colors);
    again.accept();
    EXPECT_EQ(CurrentSettings()->SpeedInterval, 2);
    EXPECT_EQ(CurrentSettings()->DiagramShadowColor, 0x202020u);
}

TEST_F(MainWindowDialogsTest, SoundsSetupStoresTheFiveEntriesOnOkOnly) {
    TDataRec settings = *CurrentSettings();
    settings.Sounds = "x.wav";
    PublishSettings(settings);
    int closed = 0;
    TdlgSounds& cancelled = window.setUpSounds([&] { ++closed; });
    EXPECT_EQ(&window.setUpSounds(), &cancelled);
    cancelled.reject();
    EXPECT_EQ(CurrentSettings()->Sounds, "x.wav");
    TdlgSounds& dialog = window.setUpSounds([&] { ++closed; });
    EXPECT_TRUE(dialog.isVisible());
    dialog.accept();
    EXPECT_EQ(CurrentSettings()->Sounds, "x.wav;x.wav;x.wav;x.wav;x.wav");
    EXPECT_EQ(closed, 2);
}

}  // namespace
}  // namespace vantrel
