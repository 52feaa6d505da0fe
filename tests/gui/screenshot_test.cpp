// Pictures of every window and dialog for a person to look at: the main window with running,
// finished, failed, scheduled and queued downloads on each of its tabs, with the history and
// a category, the confirmation box
// counting down, the tool bar's editor and the splash, in a light and a dark palette. The
// PNGs go to $SCREENSHOT_DIR (else the build's "screenshots" folder), named after
// what they show, the palette and the screen's scale.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <cmath>

#include "engine/segment_controller.h"
#include "engine/speed_meter.h"
#include "gui/category_tree.h"
#include "gui/download_map_view.h"
#include "gui/history_panel.h"
#include "gui/history_tree_model.h"
#include "gui/job_list_model.h"
#include "gui/main_actions.h"
#include "gui/message_box.h"
#include "gui/speed_monitor.h"
#include "gui/splash.h"
#include "gui/toolbar_editor.h"
#include "organise/category_ids.h"
#include "organise/download_history.h"
#include "organise/organiser.h"
#include "support/dark_palette.h"
#include "support/wait_until.h"
#include "window_fixture.h"

namespace vantrel {
namespace {

using test::darkPalette;
using test::WindowFixture;

// Runs every picture twice: the parameter picks the dark palette (true) or the style's standard
// one (false). Fusion is set first so the pictures do not follow the platform's default style.
class ScreenshotTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        dark_ = GetParam();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(dark_ ? darkPalette() : QApplication::style()->standardPalette());
        // $SCREENSHOT_DIR wins over the build-time SCREENSHOT_FOLDER; a folder that cannot be
        // created stops the test.
        folder_ = qEnvironmentVariable("SCREENSHOT_DIR", QStringLiteral(SCREENSHOT_FOLDER));
        ASSERT_TRUE(QDir().mkpath(folder_));
    }
    // Restores the standard palette so the next test does not start dark.
    void TearDown() override { QApplication::setPalette(QApplication::style()->standardPalette()); }

    // Saves what `widget` shows; the name says what, in which palette, at which scale.
    void save(QWidget& widget, const QString& what) {
        // Handles pending layout and paint events before the widget is grabbed.
        QCoreApplication::processEvents();
        const QPixmap picture = widget.grab();
        ASSERT_FALSE(picture.isNull()) << what.toStdString();
        // At device pixel ratio 2 in the dark run, "main-map" becomes
        // <folder>/main-map-dark-x2.png; a ratio of 1.5 rounds to x2.
        const QString name = QStringLiteral("%1/%2-%3-x%4.png")
                                 .arg(folder_, what, dark_ ? "dark" : "light")
                                 .arg(qRound(widget.devicePixelRatioF()));
        ASSERT_TRUE(picture.save(name)) << name.toStdString();
        // A picture that is all one colour is a window that never painted.
        const QImage image = picture.toImage();
        // The reference pixel is the image centre; every seventh pixel in both directions is
        // compared, and the scan stops at the first that differs.
        const QRgb corner = image.pixel(image.width() / 2, image.height() / 2);
        bool varied = false;
        for (int y = 0; y < image.height() && !varied; y += 7)
            for (int x = 0; x < image.width() && !varied; x += 7)
                varied = image.pixel(x, y) != corner;
        EXPECT_TRUE(varied) << name.toStdString() << " shows one colour only";
    }

    // A window with one download of each kind, the running one selected.
    TDClass* fill(WindowFixture& f) {
        TDClass* done = f.addJob("ubuntu-24.04-desktop-amd64.iso", 6'114'656'256, 6'114'656'256);
        done->Completed = true;
        done->StatusKind = JobStatus::kIdle;
        done->LastStartTime = oleFromDateTime(QDateTime(QDate(2026, 12, 14), QTime(8, 2, 11)));
        // Times are fractions of a day: 312 / 86400 is 312 seconds of elapsed time.
        done->ElapsedTime = 312.0 / 86400;
        done->Comment = "Installation image";

        TDClass* failed = f.addJob("report-2026.pdf", -1, 0);
        failed->StatusKind = JobStatus::kErrorStopped;
        failed->ErrorText = "Connection refused";
        failed->SetURL("http://intranet.example.org/reports/report-2026.pdf");

        TDClass* scheduled = f.addJob("nightly-backup.tar.gz", 734'003'200, 0);
        scheduled->SetSchedule(true);
        scheduled->SchedMode = 1;
        // 2.5 / 24 of a day is 02:30.
        scheduled->SchedTime = 2.5 / 24;

        TDClass* queued1 = f.addJob("linux-6.12.tar.xz", 146'000'000, 0);
        queued1->SetPriority(-1);
        TDClass* queued2 = f.addJob("LibreOffice_24.8_Linux_x86-64_deb.tar.gz", 221'400'000, 0);
        queued2->SetPriority(-2);

        TDClass* running = f.addJob("debian-12.8.0-amd64-DVD-1.iso", 3'994'091'520, 1'392'508'928);
        running->StatusKind = JobStatus::kRunning;
        running->flCanResume = true;
        running->ResumeSupport = 1;
        running->Threads = 8;
        running->ViewMsg = true;
        running->Comment = "Debian DVD";
        // Started 95 seconds before now, with no elapsed time stored yet.
        running->LastStartTime = oleNow() - 95.0 / 86400;
        running->ElapsedTime = 0;
        SegmentController& controller = running->controller();
        // 3,994,091,520 / 8 gives parts of 499,261,440 bytes, the figure the log lines print.
        const qint64 part = running->FileLength / 8;
        for (int i = 0; i < 8; ++i)
            controller.map().Add(part * (i + 1) * 7 / 20 + (i % 3) * part / 9, part * i);
        // speed() hands out a const reference, so const_cast is needed to feed the meter a sample.
        const_cast<SpeedMeter&>(controller.speed()).sample(14'200'000, 1000);

        const char* lines[][2] = {
            {"HTTP0", "Connecting to files.example.org (203.0.113.7:80)"},
            {"HTTP0", "GET /pub/debian-12.8.0-amd64-DVD-1.iso HTTP/1.1"},
            {"HTTP0", "HTTP/1.1 206 Partial Content"},
            {"HTTP0", "This server will allow you to resume your downloads"},
            {"HTTP1", "Connecting to files.example.org (203.0.113.7:80)"},
            {"HTTP1", "Range: bytes=499261440-998522879"},
            {"HTTP2", "Connecting to files.example.org (203.0.113.7:80)"},
            {"HTTP3", "Timed out, reconnecting in 10 s"},
        };
        // codes[i] goes with lines[i] in the loop below, so the two arrays must keep the same
        // order and length.
        const int codes[] = {0, 1, 2, 0, 0, 1, 0, 79};
        for (int i = 0; i < 8; ++i)
            emit running->OnLog(running, lines[i][0], 1, codes[i], 0, lines[i][1]);
        // Four progress lines, one per connection, at 31, 40, 49 and 58 percent (31 + c * 9).
        for (int c = 0; c < 4; ++c)
            emit running->OnLog(running, QStringLiteral("HTTP%1").arg(c), 1, 0, 1,
                                QStringLiteral("%1% of 499,261,440 bytes").arg(31 + c * 9));
        // The fields were written directly on the jobs, so this signal is what tells the views
        // about them.
        for (TDClass* job : {done, failed, scheduled, queued1, queued2, running})
            emit f.core.downloads().jobChanged(job);
        f.window->selectJob(running);
        return running;
    }

    bool dark_ = false;
    QString folder_;
};

TEST_P(ScreenshotTest, MainWindowOnEachTab) {
    WindowFixture f;
    MainWindow& w = *f.window;
    w.resize(1180, 720);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    fill(f);
    std::deque<qint64> columns;
    // 80 columns around 11,000,000 from two sine waves, with 3,000,000 more after column 50; they
    // stay between about 7,300,000 and 17,700,000.
    for (int i = 0; i < 80; ++i)
        columns.push_back(static_cast<qint64>(11'000'000 + 2'500'000 * std::sin(i / 5.0) +
                                              1'200'000 * std::sin(i / 1.7) +
                                              (i > 50 ? 3'000'000 : 0)));
    // The cells take their batch of changes.
    test::waitUntil([] { return false; }, 400);

    // The names follow tab order 0 to 3.
    const char* names[] = {"main-info", "main-map", "main-progress", "main-log"};
    for (int tab = 0; tab < 4; ++tab) {
        w.tabs().setCurrentIndex(tab);
        if (tab == 1) w.map().refresh();
        // Staged figures: the core's own second would show the idle machine's zeros.
        w.speedMonitor().graph()->setColumns(columns);
        w.speedMonitor().setFigures(1'392'508'928, 14'200'000, 12'900'000);
        save(w, names[tab]);
    }
}

TEST_P(ScreenshotTest, MainWindowWithTheHistoryAndACategory) {
    // The fixture's settings text turns the history panel on.
    WindowFixture f("ViewHistory=TRUE\n");
    MainWindow& w = *f.window;
    w.resize(1180, 720);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    fill(f);
    DownloadHistory& history = f.core.organiser().history();
    const TPrjItems& jobs = f.core.downloads().jobs();
    // Every job enters the history, and completed ones are also marked complete, so the history
    // holds both kinds.
    for (int i = 0; i < jobs.Count(); ++i) {
        history.Add(*jobs.Get(i));
        if (jobs.Get(i)->Completed) history.Complete(*jobs.Get(i));
    }
    // Waits up to 10 s for the history model to show rows before expanding it.
    ASSERT_TRUE(test::waitUntil([&] { return w.history().model()->rowCount() > 0; }, 10000));
    w.history().tree()->expandAll();
    test::waitUntil([] { return false; }, 400);
    save(w, "main-history");

    // The Completed filter with the tree focused: the Info View tells about the filter.
    w.categoryTree().selectId(CategoryIDs::kCompleted);
    w.activateWindow();
    w.categoryTree().setFocus();
    test::waitUntil([] { return false; }, 200);
    save(w, "main-category-completed");
}

TEST_P(ScreenshotTest, EmptyWindowAndFinishedSelection) {
    WindowFixture f;
    MainWindow& w = *f.window;
    w.resize(1000, 640);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    save(w, "main-empty");
    TDClass* done = f.addJob("archive.zip", 52'428'800, 52'428'800);
    done->Completed = true;
    w.selectJob(done);
    w.tabs().setCurrentIndex(1);
    w.map().setJob(done);
    save(w, "main-done-map");
}

TEST_P(ScreenshotTest, ConfirmationBoxCountingDown) {
    // The countdown advances only on ticker.tick(), so five ticks put it at the same point in
    // every run.
    ManualTicker ticker;
    MessageBoxes boxes(ticker);
    BoxRequest r;
    r.text =
        "Do you want to move the selected project to Trash Can?\n\nIf you decide to "
        "restore a project, select the Trash Can category and click the Restore button.";
    r.caption = "Vantrel";
    r.item = 1;
    r.rememberable = "1";
    r.defaultNo = true;
    r.timeout = 30;
    boxes.ask(r);
    QCoreApplication::processEvents();
    TdlgMessageBox* box = boxes.current();
    ASSERT_TRUE(box);
    for (int i = 0; i < 5; ++i)
        ticker.tick();
    save(*box, "box-countdown");
    // Answering No closes the first box before the second request.
    box->noButton()->click();

    BoxRequest details;
    details.text = "You have already added that file. Do you want to add it again?";
    details.caption = "Vantrel";
    details.buttons = BoxRequest::Buttons::kYesNoDetails;
    details.details = {
        {"debian-12.8.0-amd64-DVD-1.iso", "Downloaded 12/01/2026 18:22", "/home/user/Downloads/"}};
    details.showDetails = true;
    details.item = 15;
    details.rememberable = "12";
    int shown = 0;
    // The details box is waited for through boxShown, so the picture is taken only once it is
    // current.
    QObject::connect(&boxes, &MessageBoxes::boxShown, [&] { ++shown; });
    boxes.ask(details);
    ASSERT_TRUE(test::waitUntil([&] { return shown == 1 && boxes.current(); }, 5000));
    save(*boxes.current(), "box-details");
    boxes.current()->yesButton()->click();
}

TEST_P(ScreenshotTest, ToolbarEditorAndSplash) {
    WindowFixture f;
    // The default main bar is passed as both the current and the default layout.
    ToolbarEditor editor(f.window->actions(), MainActions::defaultMainBar(),
                         MainActions::defaultMainBar());
    editor.resize(640, 440);
    editor.show();
    save(editor, "toolbar-editor");

    QLabel splash;
    // The splash is drawn at the label's device pixel ratio so it is sharp at the screen's scale.
    splash.setPixmap(splashPixmap(splash.devicePixelRatioF()));
    splash.show();
    save(splash, "splash");
}

// false runs as Light and true as Dark, and these suffixes end each test's name.
INSTANTIATE_TEST_SUITE_P(Palettes, ScreenshotTest, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "Dark" : "Light"; });

}  // namespace
}  // namespace vantrel
