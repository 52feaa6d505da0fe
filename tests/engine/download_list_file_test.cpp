/*
 * Tests DownloadListFile, which saves a job list as a text file of "[Object]" records with
 * CRLF-ended "key=value" lines and loads it back into new TDClass objects. Passwords stay out of
 * the file and go to a separate secret store under "job/<id>/Password". A fixture publishes
 * settings, makes a temp home and an in-memory store, and owns the jobs that tests add to a
 * TPrjItems. save takes that list with a context built from a fixed time and 30, and load returns
 * a LoadResult with the jobs, the highest id, a needsSave flag, warnings, a skipped count and a
 * status. The tests check exact bytes, a full round trip, defaults, password moves, trash pruning,
 * clamping, bad records, duplicate ids, unreadable files, failed saves and index sections.
 */
#include "engine/download_list_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>

#include "common/settings_record.h"
#include "engine/download_job.h"
#include "engine/job_index.h"
#include "engine/job_list.h"
#include "engine/work_file_layout.h"
#include "support/memory_secret_store.h"
#include "support/scoped_settings.h"
#include "support/temp_home.h"

namespace vantrel {
namespace {

// Seventeen significant digits are enough to tell any two doubles apart, so a time changed by the
// round trip shows up as a different string.
QString number(double value) {
    return QString::number(value, 'g', 17);
}

// Every field that the list file keeps, as "name=value".
QStringList savedFields(const TDClass& job) {
    // Reads the public state behind each saved key in one fixed order. The round-trip test
    // compares these lists element by element, so a key the file gains is checked only once it is
    // added here as well.
    return {
        "URL=" + job.URL(),
        "AlternateIndex=" + QString::number(job.AlternateIndex),
        "AlternateURLs=" + job.AlternateURLs.join('|'),
        "Comment=" + job.Comment,
        "Referer=" + job.Referer,
        "RefererType=" + QString::number(job.RefererType),
        "Threads=" + QString::number(job.Threads),
        "FName=" + job.FName,
        "DefaultName=" + job.DefaultName,
        "FFolder=" + job.FFolder,
        "UniID=" + QString::number(job.UniID),
        "ContentType=" + job.ContentType,
        "UserName=" + job.UserName,
        "Password=" + job.Password,
        "ViewMsg=" + QString::number(job.ViewMsg),
        "AutoStart=" + QString::number(job.AutoStart),
        "LogThreads=" + job.LogThreads,
        "LogKinds=" + job.LogKinds,
        "Imported=" + QString::number(job.Imported),
        "SMChanged=" + QString::number(job.SMChanged),
        "Schedule=" + QString::number(job.Schedule()),
        "SchedMode=" + QString::number(job.SchedMode),
        "SchedTime=" + number(job.SchedTime),
        "SchedWeekday=" + QString::number(job.SchedWeekday),
        "SchedDay=" + QString::number(job.SchedDay),
        "SchedMonth=" + QString::number(job.SchedMonth),
        "LastStartTime=" + number(job.LastStartTime),
        "BrowseIt=" + QString::number(job.BrowseIt),
        "IndexFile=" + job.IndexFile,
        "FileLength=" + QString::number(job.FileLength),
        "FullLength=" + QString::number(job.FullLength),
        "FileDateTime=" + number(job.FileDateTime),
        "StoreType=" + QString::number(job.StoreType),
        "Category=" + QString::number(job.Category),
        "Added=" + number(job.Added),
        "flNameChanged=" + QString::number(job.flNameChanged),
        "flCategorySelected=" + QString::number(job.flCategorySelected),
        "DownloadPriority=" + QString::number(job.DownloadPriority()),
        "flDeleteWhenDone=" + QString::number(job.flDeleteWhenDone),
        "flNoDescription=" + QString::number(job.flNoDescription),
        "DoNotBrowseFTP=" + QString::number(job.DoNotBrowseFTP),
        "CustomHeaders=" + job.CustomHeaders,
        "PostData=" + job.PostData,
        "ElapsedTime=" + number(job.ElapsedTime),
        "Completed=" + QString::number(job.Completed),
        "StreamTime=" + QString::number(job.StreamTime),
        "StreamRead=" + QString::number(job.StreamRead),
        "StreamLive=" + QString::number(job.StreamLive),
        "Protocol=" + QString::number(job.Protocol),
        "Deleted=" + QString::number(job.Deleted),
        "DeletedTime=" + number(job.DeletedTime),
    };
}

// Every save gets this as the current time, so the trash test can place DeletedTime some number of
// days before it.
constexpr double kNow = 45000.5;

// These values show up in the results: a job without a folder gets "/dl/", and a rebuilt index
// path lies under "/data/INDEX/".
TDataRec listSettings() {
    TDataRec settings;
    settings.DefFolder = "/dl/";
    settings.DataFolder = "/data/";
    settings.KeepInTrash = 30;
    return settings;
}

class DownloadListFileTest : public ::testing::Test {
protected:
    QString path() const { return home_.path() + "/Vantrel.dat"; }

    // jobs_ owns the job and list_ only lists it. DefaultIndexFile with these settings gives
    // "/data/INDEX/<id>.vtw", which the expected bytes rely on.
    TDClass& addJob(int id) {
        jobs_.push_back(std::make_unique<TDClass>());
        TDClass& job = *jobs_.back();
        job.UniID = id;
        job.IndexFile = job.DefaultIndexFile();
        list_.Add(&job);
        return job;
    }

    bool save() { return file_.save(path(), list_, DownloadListFile::SaveContext{kNow, 30}); }

    DownloadListFile::LoadResult load() { return file_.load(path()); }

    // Members are built in declaration order, so the settings are published before anything else
    // exists and are withdrawn last. file_ holds the store, so secrets_ has to come before it.
    test::ScopedSettings settings_{listSettings()};
    test::TempHome home_;
    test::MemorySecretStore secrets_;
    DownloadListFile file_{secrets_};
    std::vector<std::unique_ptr<TDClass>> jobs_;
    TPrjItems list_;  // declared last: unlists the jobs before they go
};

// The values are chosen to reach the file's special cases: a newline in Comment, two alternates, a
// password and non-ASCII PostData.
TDClass& fillKnownJob(TDClass& job) {
    job.SetURL("http://example.com/a.zip");
    job.AlternateURLs = QStringList{"http://m1/a.zip", "http://m2/a.zip"};
    job.AlternateIndex = 1;
    // In the expected bytes the newline is written as byte 0x01, and each alternate is followed by
    // bytes 0x02 and 0x01.
    job.Comment = "first line\nsecond";
    // Empty text fields such as Referer, UserName and CustomHeaders write no line at all. Empty
    // times such as LastStartTime still write their key with nothing after it.
    job.Referer.clear();
    job.Threads = 4;
    job.FName = "a.zip";
    job.DefaultName = "a.zip";
    job.FFolder = "/dl/";
    job.ContentType = "application/zip";
    job.Password = "secret";
    job.ViewMsg = true;
    // BrowseIt set to 3 is written as 1 in the expected bytes.
    job.BrowseIt = 3;
    job.FileLength = 1048576;
    job.FileDateTime = 45000.5;
    job.Category = 2;
    job.Added = 45000.25;
    job.flNameChanged = true;
    job.SetPriority(3);
    job.PostData = u"a=1&b=ü"_qs;
    return job;
}

TEST_F(DownloadListFileTest, WritesTheKnownJobByteForByte) {
    fillKnownJob(addJob(17));
    ASSERT_TRUE(save());
    // Integers are written in decimal, booleans as True or False, and most times as sixteen hex
    // digits. Keys the test never set, such as LogKinds or SchedMode, show their defaults.
    const QByteArray expected =
        "Stream 1.2 File\r\n"
        "Count=0\r\n"
        "[Object]\r\n"
        "Type=0\r\n"
        "URL=http://example.com/a.zip\r\n"
        "AlternateIndex=1\r\n"
        "AlternateURLs=http://m1/a.zip\x02\x01http://m2/a.zip\x02\x01\r\n"
        "Comment=first line\x01second\r\n"
        "RefererType=1\r\n"
        "Threads=4\r\n"
        "FName=a.zip\r\n"
        "DefaultName=a.zip\r\n"
        "FFolder=/dl/\r\n"
        "UniID=17\r\n"
        "ContentType=application/zip\r\n"
        "ViewMsg=True\r\n"
        "AutoStart=False\r\n"
        "LogThreads=1\r\n"
        "LogKinds=1110\r\n"
        "Imported=False\r\n"
        "SMChanged=False\r\n"
        "Schedule=False\r\n"
        "SchedMode=-1\r\n"
        "SchedTime=000000000000F0BF\r\n"
        "SchedWeekday=-1\r\n"
        "SchedDay=-1\r\n"
        "SchedMonth=-1\r\n"
        "LastStartTime=\r\n"
        "BrowseIt=1\r\n"
        "IndexFile=/data/INDEX/17.vtw\r\n"
        "FileLength=1048576\r\n"
        "FullLength=-1\r\n"
        "FileDateTime=0000000010F9E540\r\n"
        "StoreType=0\r\n"
        "Category=2\r\n"
        "Added=0000000008F9E540\r\n"
        "flNameChanged=True\r\n"
        "flCategorySelected=False\r\n"
        "DownloadPriority=3\r\n"
        "flDeleteWhenDone=False\r\n"
        "flNoDescription=False\r\n"
        "DoNotBrowseFTP=False\r\n"
        "PostData=YT0xJmI9w7w=\r\n"
        "ElapsedTime=0000000000000000\r\n"
        "Completed=False\r\n"
        "StreamTime=-1\r\n"
        "StreamRead=-1\r\n"
        "StreamLive=False\r\n"
        "Protocol=0\r\n"
        "Deleted=False\r\n"
        "DeletedTime=\r\n";
    EXPECT_EQ(test::readFile(path()), expected);
    // Only the owner may read or write the file, since it describes every job.
    EXPECT_EQ(QFileInfo(path()).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // The password reaches the store under the job's id instead of the file.
    EXPECT_EQ(secrets_.secrets.value("job/17/Password"), "secret");
}

TEST_F(DownloadListFileTest, EveryFieldSurvivesARoundTrip) {
    TDClass& job = addJob(41);
    job.SetURL("ftp://host/dir/file.iso");
    // An empty entry and brackets inside an address must survive as they are.
    job.AlternateURLs = {"ftp://m1/file.iso", "", "ftp://m2/[1]file.iso"};
    job.AlternateIndex = 2;
    // CRLF, an equals sign and runs of blanks in Comment must come back unchanged.
    job.Comment = "note\r\nwith = and  blanks ";
    job.Referer = "http://ref/";
    job.RefererType = 0;
    job.Threads = 7;
    job.FName = "file.iso";
    job.DefaultName = "default.iso";
    job.FFolder = "/home/u/Downloads/new\nline/";
    job.ContentType = "application/octet-stream";
    job.UserName = "anna";
    job.Password = "pässword";
    job.ViewMsg = !job.ViewMsg;
    job.AutoStart = true;
    job.LogThreads = "0";
    job.LogKinds = "0101";
    job.Imported = true;
    job.SMChanged = true;
    job.SchedMode = 2;
    job.SchedTime = 45100.125;
    job.SchedWeekday = 3;
    job.SchedDay = 14;
    job.SchedMonth = 6;
    job.LastStartTime = 45000.75;
    job.BrowseIt = 2;
    job.IndexFile = "/elsewhere/41.vtw";
    // Lengths above the 32-bit range check that sizes are not cut down.
    job.FileLength = 5000000000;
    job.FullLength = 6000000000;
    job.FileDateTime = 44000.75;
    job.StoreType = 1;
    job.Category = 12;
    job.Added = 45000.25;
    job.flNameChanged = true;
    job.flCategorySelected = true;
    job.SetSchedule(true);  // priority 5
    job.flDeleteWhenDone = true;
    job.flNoDescription = true;
    job.DoNotBrowseFTP = true;
    job.CustomHeaders = "WC1BOiBi";
    job.PostData = "x=1\ny=2";
    job.ElapsedTime = 12.5;
    job.Completed = true;
    job.StreamTime = 60;
    job.StreamRead = 1000;
    job.StreamLive = true;
    job.SetProtocol(1);
    job.Deleted = true;
    job.DeletedTime = kNow - 1;

    // A field left at its default would pass the round trip without proving anything, so each one
    // must differ from a fresh job.
    const TDClass defaults;
    const QStringList before = savedFields(job);
    const QStringList untouched = savedFields(defaults);
    for (qsizetype i = 0; i < before.size(); ++i)
        EXPECT_NE(before[i], untouched[i]) << "the test leaves a field at its default";

    ASSERT_TRUE(save());
    EXPECT_FALSE(test::readFile(path()).contains("Password")) << "no secret in the file";
    // A new instance over the same store, so nothing cached in file_ can help the load.
    DownloadListFile fresh(secrets_);
    const auto loaded = fresh.load(path());
    ASSERT_EQ(loaded.jobs.size(), 1u);
    EXPECT_EQ(savedFields(*loaded.jobs[0]), before);
    EXPECT_EQ(loaded.highestUniID, 41);
    // A file written by the current save needs no rewrite and gives no warnings.
    EXPECT_FALSE(loaded.needsSave);
    EXPECT_TRUE(loaded.warnings.isEmpty()) << loaded.warnings.join(u'\n').toStdString();
}

// The same file is loaded with the Clear setting off and on. Only second.Completed changes between
// the two runs.
TEST_F(DownloadListFileTest, AbsentKeysTakeTheirDefaults) {
    for (const bool clear : {false, true}) {
        // PublishSettings replaces the settings that the following load reads.
        TDataRec settings = *CurrentSettings();
        settings.Clear = clear;
        PublishSettings(settings);
        // The second record has no Type line and still loads as a job.
        test::writeFile(path(),
                        "[Object]\r\nType=0\r\nUniID=9\r\nFFolder=/x\r\n"
                        "Schedule=True\r\nBrowseIt=True\r\nIndexFile=\r\n"
                        "[Object]\r\nUniID=10\r\nDownloadPriority=4\r\nBrowseIt=9\r\n"
                        "LastStartTime=000000000000F0BF\r\nElapsedTime=zz\r\n");
        const auto loaded = load();
        ASSERT_EQ(loaded.jobs.size(), 2u);
        const TDClass& first = *loaded.jobs[0];
        const TDClass& second = *loaded.jobs[1];
        EXPECT_EQ(first.URL(), "");
        EXPECT_EQ(first.AlternateIndex, -1);
        EXPECT_TRUE(first.AlternateURLs.isEmpty());
        EXPECT_EQ(first.Comment, "");
        EXPECT_EQ(first.RefererType, 0);
        EXPECT_EQ(first.Threads, 1);  // a job always has a connection
        // A folder gains a trailing slash, and a missing folder takes DefFolder.
        EXPECT_EQ(first.FFolder, "/x/");
        EXPECT_EQ(second.FFolder, "/dl/");
        EXPECT_EQ(first.LogThreads, "");
        EXPECT_EQ(first.DownloadPriority(), 5);  // a schedule forces it
        EXPECT_EQ(second.DownloadPriority(), 4);
        EXPECT_EQ(first.SchedMode, 0);
        EXPECT_EQ(first.SchedTime, -1);
        EXPECT_EQ(first.SchedWeekday, 0);
        // True reads as 1, while a value such as 9 reads as 0.
        EXPECT_EQ(first.BrowseIt, 1);
        EXPECT_EQ(second.BrowseIt, 0);
        // An empty index path is replaced, and the job is no longer taken as complete.
        EXPECT_EQ(first.IndexFile, "/data/INDEX/9.vtw");
        EXPECT_FALSE(first.Completed);
        EXPECT_EQ(second.IndexFile, "/data/INDEX/10.vtw");
        // The second record has no IndexFile key. With Clear off it loads as complete, and with
        // Clear on it does not.
        EXPECT_EQ(second.Completed, !clear);
        EXPECT_EQ(first.FileLength, -1);
        EXPECT_EQ(first.Added, 0);
        // An absent ElapsedTime gives 0, but the unreadable "zz" in the second record gives -1.
        EXPECT_EQ(first.ElapsedTime, 0);
        EXPECT_EQ(second.ElapsedTime, -1);
        EXPECT_EQ(second.LastStartTime, -1);
        EXPECT_EQ(first.StreamTime, -1);
        EXPECT_EQ(first.DeletedTime, -1);
        EXPECT_EQ(first.Protocol, 0);
    }
}

TEST_F(DownloadListFileTest, AnOlderFilesPasswordMovesToTheSecretStore) {
    // "b2xkIHBhc3Mg" is "old pass " with a trailing blank; a length that is not a multiple of
    // four reads as no password, and the store's own entry is then used.
    secrets_.secrets.insert("job/2/Password", "from store");
    // Passwords found in the file are read, copied into the store, and set needsSave, so the next
    // save writes the list without them.
    test::writeFile(path(),
                    "Stream 1.2 File\r\nCount=0\r\n"
                    "[Object]\r\nType=0\r\nUniID=1\r\nPassword=b2xkIHBhc3Mg\r\n"
                    "[Object]\r\nType=0\r\nUniID=2\r\nPassword=b2xkIHBhc3M\r\n"
                    "[Object]\r\nType=0\r\nUniID=3\r\n");
    auto loaded = load();
    ASSERT_EQ(loaded.jobs.size(), 3u);
    EXPECT_EQ(loaded.jobs[0]->Password, "old pass");
    // Job 2's value in the file is rejected, so the entry the store already held is kept.
    EXPECT_EQ(loaded.jobs[1]->Password, "from store");
    EXPECT_EQ(loaded.jobs[2]->Password, "");
    EXPECT_TRUE(loaded.needsSave);
    EXPECT_EQ(secrets_.secrets.value("job/1/Password"), "old pass");

    for (auto& job : loaded.jobs)
        list_.Add(job.get());
    ASSERT_TRUE(save());
    EXPECT_FALSE(test::readFile(path()).contains("Password="));
    // A restart with only the store still sees both passwords, now that the file holds none.
    DownloadListFile restarted(secrets_);
    const auto again = restarted.load(path());
    ASSERT_EQ(again.jobs.size(), 3u);
    EXPECT_EQ(again.jobs[0]->Password, "old pass");
    EXPECT_EQ(again.jobs[1]->Password, "from store");
    EXPECT_FALSE(again.needsSave);
}

TEST_F(DownloadListFileTest, SavesTouchTheStoreOnlyForChangedPasswords) {
    TDClass& kept = addJob(1);
    kept.Password = "one";
    TDClass& leaving = addJob(2);
    leaving.Password = "two";
    ASSERT_TRUE(save());
    EXPECT_EQ(secrets_.secrets.size(), 2);

    // writes counts store updates. A save with unchanged passwords must not touch the store.
    const int writes = secrets_.writes;
    ASSERT_TRUE(save());
    EXPECT_EQ(secrets_.writes, writes);

    kept.Password = "uno";
    // A job no longer in the list loses its store entry at the next save, and the changed password
    // overwrites the old one.
    list_.Remove(&leaving);
    ASSERT_TRUE(save());
    EXPECT_EQ(secrets_.secrets, (QMap<QString, QString>{{"job/1/Password", "uno"}}));

    // An empty password removes the entry instead of storing an empty value.
    kept.Password.clear();
    ASSERT_TRUE(save());
    EXPECT_TRUE(secrets_.secrets.isEmpty());
}

TEST_F(DownloadListFileTest, TrashOlderThanKeepInTrashIsNotWritten) {
    const struct {
        int id;
        bool deleted;
        double daysAgo;
        bool written;
    } cases[] = {
        {1, true, 31, false},  {2, true, 30, false}, {3, true, 29.5, true},
        {4, false, 400, true}, {5, true, -1, true},  // deleted "tomorrow": clock moved
    };
    // Exactly 30 days in the trash is already too old, and 29.5 is kept. A job that is not deleted
    // is kept at any age, and so is a negative age.
    for (const auto& c : cases) {
        TDClass& job = addJob(c.id);
        job.Deleted = c.deleted;
        job.DeletedTime = kNow - c.daysAgo;
        // Every job has a password, so the test can see that a job dropped from the file also
        // loses its store entry.
        job.Password = "p";
    }
    ASSERT_TRUE(save());
    const auto loaded = load();
    std::vector<int> ids;
    for (const auto& job : loaded.jobs)
        ids.push_back(job->UniID);
    std::vector<int> expected;
    for (const auto& c : cases)
        if (c.written) expected.push_back(c.id);
    EXPECT_EQ(ids, expected);
    EXPECT_FALSE(secrets_.secrets.contains("job/1/Password"));
    EXPECT_TRUE(secrets_.secrets.contains("job/3/Password"));
}

// A hand-edited or damaged number never wraps around into another meaning: it is brought into
// the range its field allows, as the settings store does with its values.
TEST_F(DownloadListFileTest, NumbersOutOfRangeAreBroughtIntoRange) {
    // Each value lies outside the range its field takes.
    test::writeFile(path(),
                    "[Object]\r\nType=0\r\nUniID=1\r\nDownloadPriority=99999\r\n"
                    "Threads=-2147483648\r\nSchedMode=70000\r\nRefererType=300\r\n"
                    "AlternateIndex=-7\r\n"
                    "[Object]\r\nType=0\r\nUniID=2\r\nDownloadPriority=-3\r\n"
                    "Threads=1000\r\nSchedDay=-70000\r\n");
    const auto loaded = load();
    ASSERT_EQ(loaded.jobs.size(), 2u);
    const TDClass& first = *loaded.jobs[0];
    const TDClass& second = *loaded.jobs[1];
    // 99999 clamps to Priority::kScheduled. Threads stays between 1 and kMaxThreads. SchedMode and
    // SchedDay clamp to the 16-bit signed range, RefererType to 255, and a negative AlternateIndex
    // to -1.
    EXPECT_EQ(first.DownloadPriority(), Priority::kScheduled);
    EXPECT_EQ(second.DownloadPriority(), -3);  // a queue position
    EXPECT_EQ(first.Threads, 1);
    EXPECT_EQ(second.Threads, TDClass::kMaxThreads);
    EXPECT_EQ(first.SchedMode, 32767);
    EXPECT_EQ(second.SchedDay, -32768);
    EXPECT_EQ(first.RefererType, 255);
    EXPECT_EQ(first.AlternateIndex, -1);
}

TEST_F(DownloadListFileTest, ABadRecordIsSkippedAndTheOthersKept) {
    // Four records are skipped: a non-numeric UniID, Type 7, a Type 1 record, and a job with no
    // UniID. The unreadable Count header does not stop the load.
    const QByteArray text =
        "Stream 1.2 File\r\nCount=x\r\n"
        "[Object]\r\nType=0\r\nUniID=1\r\n"
        "[Object]\r\nType=0\r\nUniID=two\r\nFName=lost\r\n"
        "[Object]\r\nType=7\r\nUniID=5\r\n"
        "[Object]\r\nType=1\r\nCatID=21\r\n"
        "[Object]\r\nType=0\r\nFName=no id\r\n"
        "[Object]\r\nType=0\r\nUniID=3\r\nFName=kept\r\n";
    test::writeFile(path(), text);
    const auto loaded = load();
    ASSERT_EQ(loaded.jobs.size(), 2u);
    EXPECT_EQ(loaded.jobs[1]->FName, "kept");
    EXPECT_EQ(loaded.highestUniID, 3);
    EXPECT_EQ(loaded.skippedObjects, 4);
    EXPECT_EQ(loaded.warnings.filter("skipped").size(), 4)
        << loaded.warnings.join(u'\n').toStdString();
    // An exact copy of the damaged text is kept beside the list with ".bad" appended to its name.
    EXPECT_EQ(test::readFile(path() + ".bad"), text);
    EXPECT_EQ(test::readFile(path()), text);  // untouched until the next save
}

TEST_F(DownloadListFileTest, ADuplicateIdentifierIsRenumbered) {
    secrets_.secrets.insert("job/4/Password", "shared");
    // None of these records has a Type line, and all load as jobs.
    test::writeFile(path(),
                    "[Object]\r\nUniID=4\r\nFName=a\r\n"
                    "[Object]\r\nUniID=4\r\nFName=b\r\n"
                    "[Object]\r\nUniID=2\r\nFName=c\r\n");
    auto loaded = load();
    ASSERT_EQ(loaded.jobs.size(), 3u);
    EXPECT_EQ(loaded.jobs[0]->UniID, 4);
    // The repeated id 4 becomes 5, one above 4. Its index path is rebuilt from the new id, and it
    // still gets the password stored under 4.
    EXPECT_EQ(loaded.jobs[1]->UniID, 5);
    EXPECT_EQ(loaded.jobs[1]->IndexFile, "/data/INDEX/5.vtw");
    EXPECT_EQ(loaded.jobs[1]->Password, "shared");
    EXPECT_EQ(loaded.highestUniID, 5);
    // needsSave is set so the new number is written out. After the save, both ids hold the
    // password.
    EXPECT_TRUE(loaded.needsSave);

    for (auto& job : loaded.jobs)
        list_.Add(job.get());
    ASSERT_TRUE(save());
    EXPECT_EQ(secrets_.secrets.value("job/5/Password"), "shared");
    EXPECT_EQ(secrets_.secrets.value("job/4/Password"), "shared");
}

TEST_F(DownloadListFileTest, MissingGarbageAndUnreadableFiles) {
    auto loaded = load();
    EXPECT_EQ(loaded.status, DownloadListFile::LoadResult::Status::kMissing);
    EXPECT_TRUE(loaded.jobs.empty());

    QByteArray garbage;
    // This makes 4096 bytes of varied binary data. Nonsense text loads as an empty list with
    // status kLoaded, not as an error.
    for (int i = 0; i < 4096; ++i)
        garbage += char((i * 7919) % 256);
    test::writeFile(path(), garbage);
    loaded = load();
    EXPECT_EQ(loaded.status, DownloadListFile::LoadResult::Status::kLoaded);
    EXPECT_TRUE(loaded.jobs.empty());

    // Something that cannot be read would be replaced unseen by the next save: it is moved
    // aside instead.
    QFile::remove(path());
    // A folder at the list's path cannot be read as a file. Load reports kUnreadable and moves it
    // to the ".bad" name.
    ASSERT_TRUE(QDir().mkpath(path()));
    test::writeFile(path() + "/inside", "x");
    loaded = load();
    EXPECT_EQ(loaded.status, DownloadListFile::LoadResult::Status::kUnreadable);
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_EQ(test::readFile(path() + ".bad/inside"), "x");
}

TEST_F(DownloadListFileTest, AFailedSaveLeavesTheOldFileAndTheStore) {
    addJob(1).Password = "p";

    QString error;
    // No file can be created under a path whose parent is a regular file.
    const QString blocked = home_.path() + "/plain-file/Vantrel.dat";
    test::writeFile(home_.path() + "/plain-file", "not a folder");
    EXPECT_FALSE(file_.save(blocked, list_, {kNow, 30}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(secrets_.secrets.isEmpty()) << "the store follows the file, not ahead of it";

    // The old list stays whole when the new one cannot be written out completely.
    const QByteArray old = "Stream 1.2 File\r\nCount=0\r\n";
    test::writeFile(path(), old);
    // RLIMIT_FSIZE caps files at 64 bytes, so the list cannot be written in full. SIGXFSZ, which
    // would otherwise end the process, is ignored. Both are restored straight after the save,
    // before any assertion can return early.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool savedAnyway = file_.save(path(), list_, {kNow, 30}, &error);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(savedAnyway);
    // The old list is intact and no file named like "Vantrel.dat.tmp*" is left behind.
    EXPECT_EQ(test::readFile(path()), old);
    EXPECT_EQ(QDir(home_.path()).entryList({"Vantrel.dat.tmp*"}, QDir::Files), QStringList());
    EXPECT_TRUE(secrets_.secrets.isEmpty());

    // Once a save succeeds, the store receives the password.
    ASSERT_TRUE(save());
    EXPECT_EQ(secrets_.secrets.value("job/1/Password"), "p");
}

// The list keeps the protocol, not the connection names: a loaded unfinished download finds
// its sections under the name of its own scheme.
TEST_F(DownloadListFileTest, AnUnfinishedJobOfAnotherSchemeFindsItsSections) {
    TDClass& job = addJob(1);
    job.FFolder = home_.path() + "/";
    job.FName = "f.bin";
    job.FileLength = 1000;
    // Each pass saves the job under a different scheme and writes a work file whose index has one
    // section under that scheme's connection name.
    for (const auto& [address, section] :
         {std::pair{"ftp://h/f.bin", "FTP0"}, std::pair{"https://h/f.bin", "HTTPS0"}}) {
        job.SetURL(address);
        job.UpdateProtocol();
        ASSERT_TRUE(save());
        TIndFile index;
        JobIndex::writeJob(index, job, 1);
        writeTaskSection(index, {section, 400, 999, 0});
        // The work file is 1000 data bytes followed by the encoded index area.
        test::writeFile(job.WorkFilePath(), QByteArray(1000, 'd') + WorkFileLayout::encodeIndexArea(
                                                                        index.EmbeddedText(), 1000,
                                                                        WorkFileLayout::kAreaStep));

        const auto loaded = load();
        ASSERT_EQ(loaded.jobs.size(), 1u);
        // The sections are found only if load restores Protocol, since the connection names come
        // from it.
        const JobIndex found = JobIndex::read(*loaded.jobs[0]);
        ASSERT_TRUE(found.found) << qPrintable(found.problem);
        EXPECT_EQ(found.sections.sections, (QList<TaskSection>{{section, 400, 999, 0}})) << address;
        EXPECT_EQ(found.sections.received.Total(), 400) << address;
    }
}

}  // namespace
}  // namespace vantrel
