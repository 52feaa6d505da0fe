// What the list, the map, the Info View and a drop make of a download, without a window.

#include <gtest/gtest.h>


#include "common/message_table.h"
#include "engine/download_job.h"
#include "engine/download_map.h"
#include "gui/info_rows.h"
#include "gui/map_grid.h"
#include "gui/state_images.h"

namespace vantrel {
namespace {

TEST(MapGridTest, BlocksAndCellsFollowTheArea) {
    // 2000 cells: 40 columns of 8 pixels and 50 rows of 10, plus the margins.
    const QSize area(3 + 40 * 8, 3 + 50 * 10);
    const MapGrid grid(area, 10000, false);
    EXPECT_EQ(grid.columns(), 40);
    EXPECT_EQ(grid.rows(), 50);
    EXPECT_EQ(grid.block(), 1024);
    EXPECT_EQ(grid.cellCount(), 10);
    // Cells start 2 pixels in and are drawn one pixel smaller than their pitch; cell 41 is column
    // 1 of row 1, so it sits at x = 2 + 8 and y = 2 + 10.
    EXPECT_EQ(grid.cellRect(0), QRect(2, 2, 7, 9));
    EXPECT_EQ(grid.cellRect(41), QRect(10, 12, 7, 9));

    // A large file: size / cells + 1 per block, every cell used.
    const MapGrid large(area, 100'000'000, false);
    // 100000000 / 2000 + 1 = 50001 bytes per block, so 2000 blocks cover the file.
    EXPECT_EQ(large.block(), 50001);
    EXPECT_EQ(large.cellCount(), 2000);

    // A file smaller than the minimum block is one cell of its own size.
    const MapGrid small(area, 100, false);
    EXPECT_EQ(small.block(), 100);
    EXPECT_EQ(small.cellCount(), 1);
}

TEST(MapGridTest, NoCellsDividesByNothing) {
    const TMapClass map;
    // No room for a cell, a 0-byte file and a size of -1 all give zero cells and a block of 0, and
    // states() returns an empty string instead of dividing by zero.
    for (const MapGrid& grid :
         {MapGrid(QSize(5, 5), 10000, false),                                      // no room
          MapGrid(QSize(0, 0), 10000, false), MapGrid(QSize(400, 400), 0, false),  // 0-byte file
          MapGrid(QSize(400, 400), -1, false)}) {                                  // size not known
        EXPECT_EQ(grid.cellCount(), 0);
        EXPECT_EQ(grid.block(), 0);
        EXPECT_EQ(grid.states(map, {0, 5000}), QString());
    }
}

TEST(MapGridTest, CellStatesFromTheReceivedRangesAndConnections) {
    const MapGrid grid(QSize(3 + 40 * 8, 3 + 50 * 10), 10000, false);
    TMapClass map;
    map.Add(2048, 0);     // cells 0 and 1 whole
    map.Add(100, 2500);   // some of cell 2
    map.Add(1024, 9216);  // the last cell (9216..9999) whole, with more than it needs
    // One character per cell: 2 when the cell is wholly received, 1 when partly, 0 when not at
    // all. Cell 9 covers 9216..9999, so the 1024 bytes from 9216 fill it.
    EXPECT_EQ(grid.states(map, {}), "2210000002");
    // A connection at 5000 marks cell 4 (5000 / 1024 rounds down to 4) with 3. Positions 20000,
    // past the file, and -1 mark nothing.
    EXPECT_EQ(grid.states(map, {5000, 20000, -1}), "2210300002");
}

TEST(MapGridTest, LegendNamesTheBlock) {
    const MapGrid bytes(QSize(323, 503), 10000, false);
    EXPECT_EQ(bytes.blockLegend(), MessageFill(28).s(QLocale().toString(1024)).text());
    // With the stream flag set, the block is still 1024, but the legend is built from message 309
    // instead of 28.
    const MapGrid stream(QSize(323, 503), 600000, true);  // ten minutes of a stream
    EXPECT_EQ(stream.block(), 1024);
    EXPECT_EQ(stream.blockLegend(), MessageFill(309).s("1.024").text());
}

TEST(StateImagesTest, ImagesByStatus) {
    using S = StateImages::State;
    struct Case {
        int status;
        bool completed, canResume, paused, scheduled;
        int pendingWrites;
        S expected;
    };
    // Cases of note: an ended job that is completed but paused shows as incomplete, while one with
    // pending writes shows as running. Status 4, which has no named constant here, is decided by
    // Completed alone in these cases.
    const Case cases[] = {
        {JobStatus::kIdle, false, false, false, false, 0, S::kNone},
        {JobStatus::kIdle, true, false, false, false, 0, S::kDone},
        {JobStatus::kIdle, false, false, false, true, 0, S::kScheduled},
        {JobStatus::kRunning, false, true, false, false, 0, S::kRunning},
        {JobStatus::kRunning, false, false, false, false, 0, S::kRunningNoResume},
        {JobStatus::kEnded, true, true, false, false, 0, S::kDone},
        {JobStatus::kEnded, true, true, true, false, 0, S::kIncomplete},
        {JobStatus::kEnded, false, true, false, false, 0, S::kIncomplete},
        {JobStatus::kEnded, false, true, false, false, 3, S::kRunning},
        {JobStatus::kUserStopped, false, true, false, false, 0, S::kStopped},
        {JobStatus::kErrorStopped, false, true, false, false, 0, S::kStopped},
        {JobStatus::kTesting, false, true, false, false, 0, S::kRunningNoResume},
        {4, true, false, false, false, 0, S::kDone},
        {4, false, false, false, false, 0, S::kIncomplete},
    };
    for (const Case& c : cases) {
        TDClass job;
        job.StatusKind = c.status;
        job.Completed = c.completed;
        job.flCanResume = c.canResume;
        job.Paused = c.paused;
        job.SetSchedule(c.scheduled);
        job.PendingWrites = c.pendingWrites;
        EXPECT_EQ(StateImages::of(job, false).state, c.expected) << "status " << c.status;
    }
}

TEST(StateImagesTest, SecondImageIsQueuePlacePriorityOrSchedule) {
    using Sec = StateImages::Second;
    TDClass job;
    job.SetPriority(-1);
    // A negative priority is a place in the queue: -1 is place 1, and -991 is still shown as a
    // number, while -992 switches to kQueueMany.
    EXPECT_EQ(StateImages::of(job, true).second, Sec::kQueueNumber);
    EXPECT_EQ(StateImages::of(job, true).queueNumber, 1);
    job.SetPriority(-991);
    EXPECT_EQ(StateImages::of(job, true).second, Sec::kQueueNumber);
    job.SetPriority(-992);
    EXPECT_EQ(StateImages::of(job, true).second, Sec::kQueueMany);
    job.SetPriority(3);
    EXPECT_EQ(StateImages::of(job, true).second, Sec::kPriority);
    EXPECT_EQ(StateImages::of(job, false).priority, 3);
    job.SetSchedule(true);
    // A schedule takes precedence over the priority; it shows as waiting, and as active once
    // HTTPWrk is nonzero.
    EXPECT_EQ(StateImages::of(job, false).second, Sec::kScheduleWaiting);
    job.HTTPWrk = 2;
    EXPECT_EQ(StateImages::of(job, true).second, Sec::kScheduleActive);

    // Every image draws at a HiDPI ratio without a bitmap of its own.
    for (auto state : {StateImages::State::kDone, StateImages::State::kStopped}) {
        // Asking for 16 by 16 at a ratio of 2.0 gives a 32 by 32 pixmap that keeps the ratio, so
        // the icon scales without a bitmap of its own.
        const QPixmap pixmap = StateImages::stateIcon(state, QPalette()).pixmap(QSize(16, 16), 2.0);
        EXPECT_EQ(pixmap.size(), QSize(32, 32));
        EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
    }
}

TEST(InfoRowsTest, RowsOfADownloadAndOfNone) {
    // With no job, every row's value is "-".
    for (const InfoRows::Row& row : InfoRows::of(nullptr, {}))
        EXPECT_EQ(row.value, "-") << row.caption.toStdString();

    TDClass job;
    job.FName = "file.zip";
    job.FFolder = "/home/u/Downloads/";
    job.FileLength = 1234567;
    job.ResumeSupport = 2;
    // A fixed English locale keeps the grouping separator predictable: 1234567 shows as
    // "1,234,567".
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QList<InfoRows::Row> rows = InfoRows::of(&job, {}, english);
    ASSERT_EQ(rows.size(), 11);
    EXPECT_EQ(rows[0].caption, Msg(74));
    EXPECT_EQ(rows[0].value, "file.zip");
    EXPECT_EQ(rows[3].value, "-");  // no category
    EXPECT_EQ(rows[4].value, "1,234,567");
    EXPECT_EQ(rows[7].value, Msg(31));  // never started
    EXPECT_EQ(rows[8].value, Msg(38));
    EXPECT_EQ(rows[10].value, Msg(366));
}

TEST(InfoRowsTest, ScheduleTexts) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    TDClass job;
    job.SetSchedule(true);
    // The time is a fraction of a day: 18.5 / 24 is 18:30.
    job.SchedTime = 18.5 / 24;  // 18:30
    job.SchedDay = 24;
    job.SchedMonth = 12;
    job.SchedWeekday = 2;  // counted from Sunday
    const std::pair<int, const char*> cases[] = {{0, "Once at December 24, 18:30"},
                                                 {1, "Daily at 18:30"},
                                                 {2, "Every Monday at 18:30"},
                                                 {3, "Monthly at 24, 18:30"},
                                                 {4, "Yearly at December 24, 18:30"}};
    // Modes 0 to 4 are once, daily, weekly, monthly and yearly; weekday 2, counted from Sunday,
    // names Monday.
    for (const auto& [mode, text] : cases) {
        job.SchedMode = static_cast<qint16>(mode);
        EXPECT_EQ(InfoRows::scheduleText(job, english), text);
    }
    job.SchedMode = 5;
    job.SchedTime = 2.5 / 24;
    // Mode 5 reads the time as an interval, so 2.5 / 24 is shown as "Every 02:30".
    EXPECT_EQ(InfoRows::scheduleText(job, english), "Every 02:30");
    job.SetSchedule(false);
    EXPECT_EQ(InfoRows::scheduleText(job, english), Msg(38));
}

}  // namespace
}  // namespace vantrel
