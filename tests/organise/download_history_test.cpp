/*
 * Checks DownloadHistory, which keeps history.dat in a data folder, together with the cut-off
 * dates from HistoryPeriod. The fixture publishes settings with a 92-day period and creates the
 * folder. Each test reads the file back through HistoryFile::readAll, so it compares what reached
 * disk rather than the in-memory list. Appends, completions and deletes wait in a batch until
 * flush is called or the history is destroyed, and deletes rewrite the file. The racing and timing
 * tests check that rewrite, along with Load, Search and the daily cut.
 */
#include "organise/download_history.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>

#include "common/ole_date.h"
#include "common/settings_record.h"
#include "engine/download_job.h"
#include "organise/history_file.h"
#include "organise/history_format.h"
#include "organise/history_period.h"
#include "support/memory_stored_values.h"
#include "support/scoped_settings.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

namespace vantrel {
namespace {

// Each case gives today, a period in days and the expected first kept day. Worked case: 2023-09-01
// minus 183 days is 2023-03-02, but the walk continues back to the 1st, so the cut is 2023-03-01.
// It never lies later than today minus the period.
TEST(HistoryPeriod, CutOffDates) {
    const struct {
        QDate today;
        qint64 period;
        QDate expected;
    } cases[] = {
        // The walk to today's day of the month stops where the period begins.
        {{2023, 3, 31}, 31, {2023, 2, 28}},
        {{2024, 3, 31}, 31, {2024, 2, 29}},
        {{2023, 3, 30}, 31, {2023, 2, 27}},
        {{2023, 3, 29}, 31, {2023, 2, 26}},
        {{2023, 3, 28}, 31, {2023, 2, 25}},
        {{2023, 3, 31}, 92, {2022, 12, 29}},
        {{2023, 3, 31}, 183, {2022, 9, 29}},
        {{2023, 3, 31}, 365, {2022, 3, 31}},
        // It finds today's day before the period begins.
        {{2023, 9, 1}, 183, {2023, 3, 1}},
        {{2024, 3, 1}, 365, {2023, 3, 1}},
        // The day clocks change in much of Europe (whole days, no hour lost).
        {{2023, 3, 26}, 31, {2023, 2, 23}},
        {{2023, 10, 29}, 92, {2023, 7, 29}},
        // Keep nothing: from tomorrow on.
        {{2023, 3, 31}, 0, {2023, 4, 1}},
    };
    for (const auto& c : cases) {
        const auto cut = HistoryPeriod::cutOff(c.today, c.period);
        ASSERT_TRUE(cut) << c.today.toString(Qt::ISODate).toStdString() << " " << c.period;
        EXPECT_EQ(*cut, c.expected) << c.today.toString(Qt::ISODate).toStdString() << " "
                                    << c.period;
        if (c.period > 0) {
            EXPECT_LE(*cut, c.today.addDays(-c.period));
        }
        // cutOffValue gives the same day as an OLE date number, counted in days from 1899-12-30.
        EXPECT_EQ(*HistoryPeriod::cutOffValue(c.today, c.period),
                  QDate(1899, 12, 30).daysTo(c.expected));
    }
    // No limit: nothing is cut, and nothing overflows.
    EXPECT_FALSE(HistoryPeriod::cutOff({2023, 3, 31}, HistoryPeriod::kNoLimit));
    // A period of 50000 days yields no cut either, just like kNoLimit.
    EXPECT_FALSE(HistoryPeriod::cutOff({2023, 3, 31}, 50000));
}

// Each test gets a temporary home, its own settings and its own stored values. home_ is declared
// first, so it exists before the constructor body calls folder().
class DownloadHistoryTest : public ::testing::Test {
protected:
    DownloadHistoryTest() {
        TDataRec settings;
        settings.HistoryPeriod = 92;
        PublishSettings(settings);
        QDir().mkpath(folder());
    }

    QString folder() const { return home_.dataHome() + "/"; }
    QString path() const { return folder() + "history.dat"; }

    // The URL holds the ID, so every job's address is distinct; the comment "about <name>" is what
    // the Search test later finds.
    static std::unique_ptr<TDClass> job(int id, const QString& name = "file.zip") {
        auto j = std::make_unique<TDClass>();
        j->UniID = id;
        j->SetURL(QString("http://example.com/%1/%2").arg(id).arg(name));
        j->Comment = "about " + name;
        j->FFolder = "/home/u/Downloads/";
        j->FName = name;
        return j;
    }
    // Reads the file afresh on every call, so the tests see only what was written.
    std::vector<THistoryRecord> onDisk() const { return HistoryFile::readAll(path()).records; }
    QList<int> idsOnDisk() const {
        QList<int> ids;
        for (const THistoryRecord& r : onDisk())
            ids << r.ID;
        return ids;
    }

    test::TempHome home_;
    test::ScopedSettings settings_;
    test::MemoryStoredValues values_;
};

// After an Add, the record has State kAdded, FileSize -1 and a Date within an hour (1/24 day) of
// now. With the period set to 0, a new Add writes nothing.
TEST_F(DownloadHistoryTest, AddsEntriesUnlessThePeriodIsZero) {
    {
        DownloadHistory history(folder(), values_);
        auto a = job(1);
        a->Comment = a->URL();  // a comment that only repeats the address is not kept
        history.Add(*a);
        history.Add(*job(2));
        history.flush();
        const auto records = onDisk();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].Comment, "");
        EXPECT_EQ(records[0].State, THistoryRecord::kAdded);
        EXPECT_EQ(records[0].FileSize, -1);
        EXPECT_EQ(records[0].Folder, "/home/u/Downloads/");
        EXPECT_EQ(records[1].Comment, "about file.zip");
        EXPECT_NEAR(records[1].Date, oleNow(), 1.0 / 24);
    }
    TDataRec settings = *CurrentSettings();
    settings.HistoryPeriod = 0;
    PublishSettings(settings);
    DownloadHistory history(folder(), values_);
    history.Add(*job(3));
    history.flush();
    EXPECT_EQ(idsOnDisk(), (QList<int>{1, 2}));
    // Shortening to 0 empties the file.
    history.CutTo(0, QDate::currentDate());
    history.flush();
    EXPECT_TRUE(onDisk().empty());
}

// Nothing is flushed here: leaving the block destroys the history, and the test expects the
// waiting completion and the delete of 3 to be on disk afterwards.
TEST_F(DownloadHistoryTest, CompletionsAndDeletesWaitingAtExitAreWritten) {
    {
        DownloadHistory history(folder(), values_);
        for (int id = 1; id <= 3; ++id)
            history.Add(*job(id));
        auto done = job(2, "final.zip");
        done->FileLength = 6LL << 30;  // beyond 32 bits
        done->flCanResume = true;
        done->BytesRead = 6LL << 30;
        // 60 seconds as a fraction of a day, so the average speed is 6442450944 / 60, which rounds
        // to 107374182 bytes per second.
        done->ElapsedTime = 60.0 / 86400;
        history.Complete(*done);
        history.Delete({3});
    }
    const auto records = onDisk();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].ID, 2);
    EXPECT_EQ(records[1].FileName, "final.zip");
    EXPECT_EQ(records[1].State, THistoryRecord::kCompletedResumable);
    EXPECT_EQ(records[1].FileSize, -1);
    EXPECT_EQ(records[1].AverageSpeed, std::round((6LL << 30) / 60.0));
}

// The two deletes come close together and count as one rewrite, so the backup holds the file from
// before both deletes rather than the state after the first.
TEST_F(DownloadHistoryTest, TwoDeletesWithinASecondAreOneRewrite) {
    DownloadHistory history(folder(), values_);
    for (int id = 1; id <= 3; ++id)
        history.Add(*job(id));
    history.flush();
    const QByteArray original = test::readFile(path());
    history.Delete({1});
    history.Delete({2});
    ASSERT_TRUE(test::waitUntil([&] { return idsOnDisk() == QList<int>{3}; }, 10000));
    // One rewrite: the backup is the file from before both deletes.
    EXPECT_EQ(test::readFile(HistoryFile::backupPath(path())), original);
}

// 30000 entries make the rewrite long enough for the append and completion of 40000 to arrive
// while it runs. Count: 30000 minus two deletes is 29998, and the append brings it to 29999, with
// the new entry last.
TEST_F(DownloadHistoryTest, AnAppendRacingARewriteIsKept) {
    {
        DownloadHistory history(folder(), values_);
        for (int id = 1; id <= 30000; ++id)
            history.Add(*job(id));
        history.flush();
        history.Delete({5});
        history.flush();  // the delete's rewrite is on its way
    }
    DownloadHistory history(folder(), values_);
    history.Delete({6});
    history.CutTo(HistoryPeriod::kNoLimit, QDate::currentDate());
    history.Add(*job(40000));  // while the rewrite runs
    history.Complete(*job(40000, "done.zip"));
    history.flush();
    const auto records = onDisk();
    ASSERT_EQ(records.size(), 29999u);
    EXPECT_EQ(records.back().ID, 40000);
    EXPECT_EQ(records.back().FileName, "done.zip");
}

// Load reads in the background. The completion of 1, the Add of 3 and the Delete of 2, made around
// it, must all be merged into the loaded records without firing recordAdded, which fires only for
// the Add made once loading is done.
TEST_F(DownloadHistoryTest, LoadingSeesChangesMadeWhileTheFileIsRead) {
    DownloadHistory history(folder(), values_);
    history.Add(*job(1));
    history.Add(*job(2));
    history.Complete(*job(1, "one.zip"));  // waits in the batch
    history.Load();
    history.Add(*job(3));  // after the reading began
    history.Delete({2});
    QSignalSpy added(&history, &DownloadHistory::recordAdded);
    ASSERT_TRUE(test::waitUntil([&] { return history.isLoaded(); }));
    QList<int> ids;
    for (const auto& r : history.records())
        ids << r->ID;
    EXPECT_EQ(ids, (QList<int>{1, 3}));
    EXPECT_EQ(history.records().front()->FileName, "one.zip");
    EXPECT_EQ(added.count(), 0);

    history.Add(*job(4, "Report.PDF"));
    ASSERT_EQ(added.count(), 1);
    // Search ignores case: the lower-case query finds "Report.PDF", and "ABOUT" matches the
    // comments of entries 1, 3 and 4.
    const auto hits = history.Search("report.pdf");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]->ID, 4);
    EXPECT_EQ(history.Search("ABOUT").size(), 3u);  // comments
}

// Record 1 is dated 200 days back, beyond the 92-day period, so the first CutIfDue removes it and
// stores the time in LastRestrictTime as an OLE date in hex. A second call on the same day keeps
// the re-added record, and DayTick on the next day cuts it and emits dayChanged once.
TEST_F(DownloadHistoryTest, CutsOncePerDay) {
    DownloadHistory history(folder(), values_);
    THistoryRecord old;
    old.ID = 1;
    old.Date = oleFromDateTime(QDateTime::currentDateTime().addDays(-200));
    old.URL = "http://example.com/old";
    old.FileName = "old";
    old.Folder = "/d/";
    history.AddRecord(old);
    history.Add(*job(2));
    const QDateTime now = QDateTime::currentDateTime();
    history.CutIfDue(now);
    history.flush();
    EXPECT_EQ(idsOnDisk(), QList<int>{2});
    const QString stamp = values_.ReadSetting(u"LastRestrictTime");
    EXPECT_EQ(dateTimeFromOle(*decodeOleHex(stamp)).date(), now.date());

    history.AddRecord(old);
    history.CutIfDue(now.addSecs(60));  // the same day: no cut
    history.flush();
    EXPECT_EQ(idsOnDisk(), (QList<int>{2, 1}));

    // A program left running cuts on the first tick of the next day.
    QSignalSpy newDay(&history, &DownloadHistory::dayChanged);
    history.DayTick(now.addDays(1));
    history.flush();
    EXPECT_EQ(idsOnDisk(), QList<int>{2});
    EXPECT_EQ(newDay.count(), 1);
}

// The query differs in case and stops before the file name, and the entry was only just added, yet
// FindForAddress returns it.
TEST_F(DownloadHistoryTest, FindsEntriesForAnAddressAfterEarlierAppends) {
    DownloadHistory history(folder(), values_);
    history.Add(*job(1));
    const QList<THistoryRecord> found = history.FindForAddress("HTTP://EXAMPLE.COM/1/");
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].ID, 1);
}

}  // namespace
}  // namespace vantrel
