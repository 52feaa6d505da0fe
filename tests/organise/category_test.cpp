/*
 * Checks how CategoryList files names into categories, which jobs each tree node shows, and how
 * the category file is read and written. Each test publishes its own settings through
 * ScopedSettings and gives the list an in-memory MemoryStoredValues store, so the default folder,
 * the default category and the stored current ID are set per test. The helper category() builds
 * categories whose name and folder follow from their ID. The tables of cases pair an input with
 * the category ID or the job names that the list must give back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "common/settings_record.h"
#include "engine/download_job.h"
#include "organise/category.h"
#include "organise/category_ids.h"
#include "organise/category_list.h"
#include "organise/category_rules.h"
#include "support/file_size_limit.h"
#include "support/memory_stored_values.h"
#include "support/scoped_settings.h"
#include "support/temp_home.h"

namespace vantrel {
namespace {

using namespace CategoryIDs;
using test::readFile;
using test::writeFile;

// Only the default folder and default category are set. The default category is what
// CategoryForFileName returns when nothing matches, which is why the filing table expects 31 for
// every miss.
TDataRec settingsWithFolder(const QString& folder, int defCategory = 0) {
    TDataRec settings;
    settings.DefFolder = folder;
    settings.DefCategory = defCategory;
    return settings;
}

// Builds a category that files by its comma-separated extension list unless check is false. The
// name is "c" plus the ID and the folder sits under /srv, so a round trip can compare them. Pass
// TCategory::kFilter as type to get a filter.
std::unique_ptr<TCategory> category(int id, const QString& extensions, bool check = true,
                                    int type = TCategory::kCategory) {
    auto c = std::make_unique<TCategory>();
    c->CatID = id;
    c->CatType = type;
    c->CatName = QString("c%1").arg(id);
    c->Extentions = extensions;
    c->flCheckExt = check;
    c->Folder = QString("/srv/c%1/").arg(id);
    return c;
}

// One row of the filing table: a file name and the CatID it must land in.
struct FilingCase {
    const char* fileName;
    int expected;
};

// Each item of the extension list must match the file's last extension whole and regardless of
// case; anything else falls back to default category 31.
TEST(CategoryForFileName, FilesByWholeExtensionItems) {
    test::ScopedSettings scoped(settingsWithFolder("/home/u/Downloads/", 31));
    test::MemoryStoredValues values;
    CategoryList list(values);
    list.append(category(21, "TAR"));
    list.append(category(22, "GZ, BZ2"));
    list.append(category(23, "ZIP,RAR"));       // written by hand, no blank
    list.append(category(24, "ISO, , IMG"));    // an empty item
    list.append(category(25, "SETUP"));
    list.append(category(26, "MP3", false));    // not filing by extension
    list.append(category(27, "EXE", true, TCategory::kFilter));
    list.append(category(31, "", false));       // the template's category

    // Worked case: for "archive.tar.gz" only "gz", after the last dot, is compared, so it matches
    // item "GZ" of category 22 and not "TAR" of 21.
    const FilingCase cases[] = {
        {"archive.tar.gz", 22},   // the last extension decides
        {"archive.tar", 21},
        {"file.zip?", 23},        // the question mark is cut first
        {"x.rar", 23},            // an item after a comma without blank
        {"x.RaR", 23},
        {"file.zip/", 31},        // empty extension: no category, the template's
        {"file.", 31},            // empty extension does not match the empty item
        {"setup", 25},            // no separator: the whole name
        {"dir/name-setup", 25},   // "-" separates
        {"x.ar", 31},             // part of an item is no match
        {"song.mp3", 31},         // the category does not file by extension
        {"tool.exe", 31},         // filters never file
        {"image.img\x01\x02", 24},  // control characters are cut
    };
    // The file name is streamed into the failure message so that a failing row names itself.
    for (const FilingCase& c : cases)
        EXPECT_EQ(list.CategoryForFileName(QString::fromUtf8(c.fileName)).CatID, c.expected)
            << c.fileName;
}

// When the default category ID names no category in the list, the result is the All Projects node.
TEST(CategoryForFileName, FallsBackToAllProjects) {
    test::ScopedSettings scoped(settingsWithFolder("/d/", 99));  // no category 99
    test::MemoryStoredValues values;
    CategoryList list(values);
    EXPECT_EQ(list.CategoryForFileName("a.zip").CatID, kAllProjects);
}

// normalised trims blanks around items, drops a leading empty item, keeps an empty item between
// two commas as a blank, joins with ", " and upper-cases; an empty input stays empty.
TEST(CategoryRules, Normalises) {
    const std::pair<const char*, const char*> cases[] = {
        {" zip,rar ,  7z", "ZIP, RAR, 7Z"},
        {",zip", "ZIP"},
        {"zip,,rar", "ZIP, , RAR"},
        {"", ""},
        {"mp3", "MP3"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CategoryRules::normalised(in), QString(out)) << in;
}

// One job for the membership table. The defaults describe an idle job that is not deleted, not
// complete, not scheduled and in category 0.
struct JobState {
    const char* name;
    bool deleted = false;
    int working = 0;
    bool completed = false;
    bool schedule = false;
    int category = 0;
};

// Makes each node current in turn and checks which of the same eight jobs ShowsJob accepts,
// covering the built-in nodes, a category and a filter.
TEST(CategoryMembership, EachNodeShowsItsJobs) {
    test::ScopedSettings scoped(settingsWithFolder("/d/"));
    test::MemoryStoredValues values;
    CategoryList list(values);
    list.append(category(21, "ZIP"));
    // The filter does no extension check on file names; only the job called "orange" contains one
    // of its items.
    auto filter = category(22, "", false, TCategory::kFilter);
    filter->Extentions = "ORANGE, , BLUE";  // the empty item must not match everything
    list.append(std::move(filter));

    const JobState jobs[] = {
        {"idle"},
        {"running", false, 3},
        {"done", false, 0, true},
        {"scheduled", false, 0, false, true},
        {"zip", false, 0, false, false, 21},
        {"deleted", true},
        {"deleted-zip", true, 0, true, false, 21},
        {"orange"},
    };
    // Which of the jobs above each node shows, by name.
    const std::pair<int, QStringList> expected[] = {
        {kAllProjects, {"idle", "running", "done", "scheduled", "zip", "orange"}},
        {kDownloading, {"running"}},
        {kCompleted, {"done"}},
        {kScheduled, {"scheduled"}},
        {kIncomplete, {"idle", "running", "scheduled", "zip", "orange"}},
        {kTrashCan, {"deleted", "deleted-zip"}},
        {kOther, {"idle", "running", "done", "scheduled", "orange"}},
        {21, {"zip"}},
        {22, {"orange"}},
    };
    // Under kOther the "zip" job is missing because category 21 claims it, while "orange" stays,
    // since the filter does not take jobs out of Other. Deleted jobs appear only under the Trash
    // Can.
    for (const auto& [node, names] : expected) {
        list.SetCurrentID(node);
        ASSERT_EQ(list.CurrentID(), node);
        QStringList shown;
        // A fresh job is built for every node, so no state carries over from the previous node.
        for (const JobState& state : jobs) {
            TDClass job;
            job.FName = state.name;
            job.SetURL(QString("http://example.com/") + state.name);
            job.Deleted = state.deleted;
            job.HTTPWrk = state.working;
            job.Completed = state.completed;
            job.SetSchedule(state.schedule);
            job.Category = state.category;
            if (list.ShowsJob(job)) shown << state.name;
        }
        EXPECT_EQ(shown, names) << "node " << node;
    }
}

// Removing the current category moves the current node to All Projects. Jobs still tagged with the
// removed ID then show only there and not under Other, and choosing the removed ID again lands on
// All Projects as well.
TEST(CategoryMembership, DeletedCategoryJobsShowOnlyUnderAllProjects) {
    test::ScopedSettings scoped(settingsWithFolder("/d/"));
    test::MemoryStoredValues values;
    CategoryList list(values);
    list.append(category(21, "ZIP"));
    list.SetCurrentID(21);
    ASSERT_TRUE(list.remove(21));
    EXPECT_EQ(list.CurrentID(), kAllProjects);
    TDClass job;
    job.Category = 21;
    EXPECT_TRUE(list.ShowsJob(job));
    list.SetCurrentID(kOther);
    EXPECT_FALSE(list.ShowsJob(job));
    list.SetCurrentID(21);  // gone: back to All Projects
    EXPECT_EQ(list.CurrentID(), kAllProjects);
}

// A file as an older version wrote it: CR LF lines, keys in any order, a job object in the
// middle, a missing flPathSpecified, an unreadable number, the "Default" folder.
const char kCategoryFile[] =
    "Stream 1.2 File\r\n"
    "Count=0\r\n"
    "[Object]\r\n"
    "Type=1\r\n"
    "CatName=Pictures \r\n"
    "CatType=1\r\n"
    "CatID=25\r\n"
    "IconIndex=x7\r\n"
    "Folder=Default\r\n"
    "Extentions=JPG, PNG\r\n"
    "flCheckExt= True \r\n"
    "[Object]\r\n"
    "Type=0\r\n"
    "URL=http://example.com/a.zip\r\n"
    "UniID=3\r\n"
    "[Object]\r\n"
    "Type=1\r\n"
    "CatType=2\r\n"
    "CatID=40\r\n"
    "IconIndex=10\r\n"
    "CatName=Caf\xc3\xa9\r\n"
    "Folder=\r\n"
    "Extentions=LINUX\r\n"
    "flCheckExt=False\r\n"
    "flPathSpecified=False\r\n"
    "[Object]\r\n"
    "Type=1\r\n"
    "CatType=1\r\n"
    "CatID=11\r\n"
    "CatName=\r\n"
    "Folder=/srv/programs/\r\n"
    "Extentions=DEB\r\n"
    "flCheckExt=True\r\n"
    "flPathSpecified=True\r\n"
    "[Object]\r\n"
    "Type=1\r\n"
    "CatID=2\r\n"  // a built-in ID is not taken from the file
    "CatName=Fake\r\n";

// The job object and the object reusing built-in ID 2 are skipped, which leaves 3 categories after
// the 5 entries that precede them: hence count 5 + 3, with the first loaded category at index 5.
TEST(CategoryFile, ReadsAFixtureAndWritesItBack) {
    test::TempHome home;
    test::ScopedSettings scoped(settingsWithFolder("/home/u/Downloads/"));
    test::MemoryStoredValues values;
    // The stored current ID starts at 22, and the test expects it to read 40 after Load.
    values.values["currentcatid"] = "22";
    const QString path = home.dataHome() + "/Category.dat";
    writeFile(path, kCategoryFile);

    CategoryList list(values);
    QString error;
    ASSERT_TRUE(list.Load(path, &error)) << error.toStdString();
    ASSERT_EQ(list.count(), 5 + 3);
    const TCategory& pictures = *list.at(5);
    EXPECT_EQ(pictures.CatID, 25);
    EXPECT_EQ(pictures.CatName, "Pictures ");  // texts as they stand
    EXPECT_EQ(pictures.IconIndex, 0);          // unreadable
    // The "Default" folder text is read as the default folder from the settings.
    EXPECT_EQ(pictures.Folder, "/home/u/Downloads/");
    EXPECT_TRUE(pictures.flCheckExt);
    EXPECT_TRUE(pictures.flPathSpecified);  // missing reads as set
    const TCategory& filter = *list.at(6);
    EXPECT_TRUE(filter.isFilter());
    EXPECT_EQ(filter.CatName, QString::fromUtf8("Caf\xc3\xa9"));
    EXPECT_FALSE(filter.flPathSpecified);
    const TCategory& programs = *list.at(7);
    EXPECT_EQ(programs.CatName, "Programs");  // the message's name, whatever the file says
    EXPECT_EQ(list.FolderOf(programs), "/srv/programs/");
    // Built-in ID 2 keeps its own name rather than the "Fake" from the file.
    EXPECT_EQ(list.FindByID(2)->CatName, "Completed");
    EXPECT_EQ(values.values["currentcatid"], "40");

    // Saving writes the categories above 9 with the real folder; reading that gives the
    // same objects.
    ASSERT_TRUE(list.Save(&error)) << error.toStdString();
    const QByteArray saved = readFile(path);
    EXPECT_TRUE(saved.startsWith("Stream 1.2 File\r\nCount=0\r\n[Object]\r\nType=1\r\nCatType=1\r\n"));
    EXPECT_TRUE(saved.contains("Folder=/home/u/Downloads/\r\n"));
    EXPECT_FALSE(saved.contains("Fake"));
    // decode parses the saved bytes without a list and yields only the 3 saved categories; each
    // one is compared field by field with the loaded category at the same position.
    const auto again = CategoryList::decode(saved);
    ASSERT_EQ(again.size(), 3u);
    for (size_t i = 0; i < again.size(); ++i) {
        const TCategory& a = *again[i];
        const TCategory& b = *list.at(5 + static_cast<int>(i));
        EXPECT_EQ(std::tie(a.CatType, a.CatID, a.IconIndex, a.CatName, a.Folder, a.Extentions,
                           a.flCheckExt, a.flPathSpecified),
                  std::tie(b.CatType, b.CatID, b.IconIndex, b.CatName, b.Folder, b.Extentions,
                           b.flCheckExt, b.flPathSpecified));
    }
}

// With no file and no stored current ID, Load treats this as a first start: it adds 3 preinstalled
// categories to the 5 entries, writes the file, and NextID then counts up from 21.
TEST(CategoryFile, FirstStartWritesThePreinstalledCategoriesOnce) {
    test::TempHome home;
    test::ScopedSettings scoped(settingsWithFolder("/home/u/Downloads/"));
    test::MemoryStoredValues values;
    const QString path = home.dataHome() + "/Category.dat";
    // The data folder is created in advance so that the first-start write has a folder to go into.
    QDir().mkpath(home.dataHome());

    CategoryList list(values);
    ASSERT_TRUE(list.Load(path));
    ASSERT_EQ(list.count(), 8);
    EXPECT_EQ(list.CategoryForFileName("linux-6.8.tar.xz").CatID, kCompressed);
    EXPECT_EQ(list.CategoryForFileName("tool_1.0_amd64.deb").CatID, kPrograms);
    EXPECT_EQ(list.CategoryForFileName("talk.webm").CatID, kMultimedia);
    // The Multimedia category's folder is the default folder from the settings.
    EXPECT_EQ(list.FolderOfID(kMultimedia), "/home/u/Downloads/");
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(list.NextID(), 21);
    EXPECT_EQ(list.NextID(), 22);

    // The user deletes the file: with CurrentCatID stored, that is no first start.
    QFile::remove(path);
    CategoryList again(values);
    ASSERT_TRUE(again.Load(path));
    EXPECT_EQ(again.count(), 5);
    EXPECT_FALSE(QFile::exists(path));
}

// While in scope, ScopedFileSizeLimit(64) makes writes past 64 bytes fail. Save must then report
// an error that names the path, keep the old bytes, and leave no other file in the folder.
TEST(CategoryFile, AFailedSaveIsReportedAndKeepsTheOldFile) {
    test::TempHome home;
    test::ScopedSettings scoped(settingsWithFolder("/d/"));
    test::MemoryStoredValues values;
    const QString path = home.dataHome() + "/Category.dat";
    writeFile(path, kCategoryFile);
    CategoryList list(values);
    ASSERT_TRUE(list.Load(path));
    list.append(category(50, "NEW"));

    QString error;
    bool saved = false;
    {
        test::ScopedFileSizeLimit full(64);
        saved = list.Save(&error);
    }
    EXPECT_FALSE(saved);
    EXPECT_TRUE(error.contains(path));
    EXPECT_EQ(readFile(path), QByteArray(kCategoryFile));
    EXPECT_EQ(QDir(home.dataHome()).entryList(QDir::Files), QStringList{"Category.dat"});
}

// With the stored counter at 20 and category 30 present, NextID returns 31, one past the ID in
// use, rather than 21.
TEST(CategoryFile, NextIdSkipsIdsInUse) {
    test::ScopedSettings scoped(settingsWithFolder("/d/"));
    test::MemoryStoredValues values;
    values.values["currentcatid"] = "20";
    CategoryList list(values);
    list.append(category(30, "A"));
    EXPECT_EQ(list.NextID(), 31);
}

}  // namespace
}  // namespace vantrel
