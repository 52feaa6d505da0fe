#include "shell/job_removal.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/message_table.h"
#include "engine/download_job.h"

namespace vantrel {
namespace {

using JobRemoval::Kind;

std::unique_ptr<TDClass> job(const QString& folder, const QString& name, bool completed,
                             bool deleted = false) {
    auto j = std::make_unique<TDClass>();
    j->FFolder = folder;
    j->FName = name;
    j->Completed = completed;
    j->Deleted = deleted;
    return j;
}

TEST(JobRemovalTest, QuestionsAndTheirItems) {
    auto listed = job("/d/", "a.zip", false);
    auto complete = job("/d/", "b.zip", true);
    auto trashed = job("/d/", "c.zip", false, true);
    struct Case {
        QList<const TDClass*> selected;
        bool shift, clear;
        Kind kind;
        int message, item;  // message 0: nothing asked
    };
    const Case cases[] = {
        {{listed.get()}, false, false, Kind::kToTrash, 370, 1},
        {{complete.get()}, false, true, Kind::kToTrash, 0, 0},  // Clear: moved silently
        {{listed.get(), complete.get()}, false, true, Kind::kToTrash, 374, 2},
        {{trashed.get()}, false, false, Kind::kFromTrash, 372, 1},
        {{trashed.get(), trashed.get()}, false, false, Kind::kFromTrash, 375, 2},
        {{listed.get(), trashed.get()}, false, false, Kind::kToTrash, 374, 2},
        // The files go only under their own item: never under a Yes remembered for the
        // harmless move to the Trash Can (items 1 and 2).
        {{complete.get()}, true, false, Kind::kWithFiles, 373, 5},
        {{complete.get(), listed.get()}, true, false, Kind::kWithFiles, 376, 5},
        {{complete.get()}, true, true, Kind::kWithFiles, 373, 5},
    };
    for (const Case& c : cases) {
        const Kind kind = JobRemoval::kindOf(c.selected, c.shift);
        EXPECT_EQ(kind, c.kind);
        const JobRemoval::Question q = JobRemoval::question(kind, c.selected, c.clear);
        EXPECT_EQ(q.item, c.item);
        if (c.message == 0)
            EXPECT_TRUE(q.text.isEmpty());
        else
            EXPECT_TRUE(q.text.startsWith(Msg(c.message))) << q.text.toStdString();
    }
    EXPECT_TRUE(JobRemoval::question(Kind::kToTrash, {listed.get()}, false)
                    .text.endsWith("\n\n" + Msg(371)));
}

TEST(JobRemovalTest, FilesThatGo) {
    auto running = job("/d/", "a.zip", false);
    running->IndexFile = "/data/INDEX/7.vtw";
    auto done = job("/d/", "b.zip", true);
    // Another listed download on the very same work file (a pasted copy of an old list).
    auto twin = job("/d/", "a.zip", false);

    EXPECT_TRUE(JobRemoval::filesOf(*running, Kind::kToTrash, {}).paths.isEmpty());
    EXPECT_EQ(JobRemoval::filesOf(*running, Kind::kFromTrash, {}).paths,
              QStringList({"/d/a.zip.Vantrel", "/data/INDEX/7.vtw"}));
    EXPECT_EQ(JobRemoval::filesOf(*running, Kind::kFromTrash, {running.get(), twin.get()}).paths,
              QStringList({"/data/INDEX/7.vtw"}));
    EXPECT_TRUE(JobRemoval::filesOf(*done, Kind::kFromTrash, {}).paths.isEmpty());
    const JobRemoval::Files withFiles = JobRemoval::filesOf(*done, Kind::kWithFiles, {});
    EXPECT_EQ(withFiles.paths, QStringList({"/d/b.zip"}));
    EXPECT_TRUE(withFiles.descriptionLine);
    // An unfinished download never deletes a finished file of its name: it is not its own.
    EXPECT_EQ(JobRemoval::filesOf(*running, Kind::kWithFiles, {}).paths,
              QStringList({"/d/a.zip.Vantrel", "/data/INDEX/7.vtw"}));
}

TEST(JobRemovalTest, RestartKeepsAFileItNeverCompleted) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    for (const char* name : {"mine.iso", "mine.iso.Vantrel", "theirs.iso", "theirs.iso.Vantrel"}) {
        QFile file(folder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    auto finished = job(folder, "mine.iso", true);
    EXPECT_EQ(JobRemoval::restartQuestion(*finished).item, 4);
    EXPECT_TRUE(JobRemoval::restartQuestion(*finished).text.contains("'mine.iso'?"));
    // A download that never completed its target: the file of that name stays.
    auto unfinished = job(folder, "theirs.iso", false);
    EXPECT_TRUE(JobRemoval::restartQuestion(*unfinished).text.isEmpty());

    EXPECT_TRUE(JobRemoval::deleteFiles(JobRemoval::restartFiles(*finished, {})).isEmpty());
    EXPECT_TRUE(JobRemoval::deleteFiles(JobRemoval::restartFiles(*unfinished, {})).isEmpty());
    EXPECT_FALSE(QFile::exists(folder + "mine.iso"));
    EXPECT_FALSE(QFile::exists(folder + "theirs.iso.Vantrel"));
    EXPECT_TRUE(QFile::exists(folder + "theirs.iso"));

    // A file that cannot go is reported with the reason; a missing one is no failure.
    const QStringList failures = JobRemoval::deleteFiles({folder + "gone", folder});
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().startsWith(folder + ": "));
}

}  // namespace
}  // namespace vantrel
