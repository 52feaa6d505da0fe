// Applying the properties dialog's result to a listed download: the file follows a changed
// target, never over another file, and the other properties are applied all the same.

#include "shell/properties_applier.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "engine/description_file.h"
#include "engine/download_job.h"

namespace vantrel {
namespace {

class PropertiesApplierTest : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return dir_.filePath(relative); }

    void write(const QString& relative, const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray read(const QString& relative) const {
        QFile file(path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // A listed job at old/a.zip and the dialog's copy of it.
    void listAt(bool completed) {
        listed_.FFolder = path("old") + '/';
        listed_.FName = "a.zip";
        listed_.Completed = completed;
        listed_.BytesRead = 5;
        listed_.FileLength = 5;
        listed_.SetURL("http://host/a.zip");
        listed_.Comment = "the file";
        edited_.Assign(listed_, true);
    }

    void retarget(const QString& folder, const QString& name) {
        edited_.FFolder = path(folder) + '/';
        edited_.FName = name;
    }

    QTemporaryDir dir_;
    TDClass listed_, edited_;
    const PropertyChanges pathChanged_{.path = true};
};

TEST_F(PropertiesApplierTest, ACompletedFileMovesIntoANewFolderWithItsDescription) {
    listAt(true);
    write("old/a.zip", "12345");
    ASSERT_TRUE(DescriptionFile::add(path("old/files.bbs"), "a.zip", "the file", listed_.URL()));
    retarget("new/deeper", "b.zip");

    const ApplyOutcome outcome =
        ApplyProperties(edited_, listed_, pathChanged_, {true, "files.bbs"});

    EXPECT_FALSE(outcome.refusedMove);
    EXPECT_EQ(read("new/deeper/b.zip"), "12345");
    EXPECT_FALSE(QFile::exists(path("old/a.zip")));
    EXPECT_EQ(listed_.FFolder, path("new/deeper") + '/');
    EXPECT_EQ(listed_.FName, "b.zip");
    EXPECT_FALSE(QFile::exists(path("old/files.bbs")));  // its only line went
    const auto entry = DescriptionFile::parse(read("new/deeper/files.bbs"), "b.zip");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->description, "the file");
}

TEST_F(PropertiesApplierTest, AMoveNeverReplacesAnExistingFile) {
    listAt(true);
    write("old/a.zip", "mine");
    write("new/b.zip", "someone else's");
    retarget("new", "b.zip");
    edited_.Comment = "changed";

    const ApplyOutcome outcome = ApplyProperties(edited_, listed_, pathChanged_, {});

    EXPECT_EQ(outcome.refusedMove, "b.zip");
    EXPECT_EQ(read("new/b.zip"), "someone else's");
    EXPECT_EQ(read("old/a.zip"), "mine");
    EXPECT_EQ(listed_.FName, "a.zip");
    EXPECT_EQ(listed_.FFolder, path("old") + '/');
    EXPECT_EQ(listed_.Comment, "changed");  // the rest is applied all the same
}

TEST_F(PropertiesApplierTest, WhatMovesAndWhatStays) {
    // An unfinished download moves its work file once it has data.
    listAt(false);
    write("old/a.zip.Vantrel", "part");
    retarget("new", "c.zip");
    EXPECT_FALSE(ApplyProperties(edited_, listed_, pathChanged_, {}).refusedMove);
    EXPECT_EQ(read("new/c.zip.Vantrel"), "part");
    EXPECT_EQ(listed_.FName, "c.zip");

    // A rename that changes only the case is a rename.
    listAt(true);
    write("old/a.zip", "x");
    retarget("old", "A.zip");
    EXPECT_FALSE(ApplyProperties(edited_, listed_, pathChanged_, {}).refusedMove);
    EXPECT_EQ(read("old/A.zip"), "x");
    EXPECT_FALSE(QFile::exists(path("old/a.zip")));

    // Without a path change the job keeps the name the engine may have given it meanwhile.
    listAt(true);
    listed_.FName = "a(1).zip";
    retarget("elsewhere", "stale.zip");
    ApplyProperties(edited_, listed_, {}, {});
    EXPECT_EQ(listed_.FName, "a(1).zip");
    EXPECT_EQ(listed_.FFolder, path("old") + '/');
    EXPECT_FALSE(QDir(path("elsewhere")).exists());
}

TEST_F(PropertiesApplierTest, ThreadsScheduleAndStatus) {
    listAt(false);
    listed_.LogThreads = "10";
    edited_.LogThreads = "10";
    edited_.Threads = 4;
    edited_.SetSchedule(true);
    edited_.StatusKind = JobStatus::kTesting;

    const ApplyOutcome outcome = ApplyProperties(edited_, listed_, {}, {});

    EXPECT_TRUE(outcome.threadsChanged);
    EXPECT_TRUE(outcome.scheduleChanged);
    EXPECT_EQ(listed_.Threads, 4);
    EXPECT_EQ(listed_.LogThreads, "1011");
    EXPECT_TRUE(listed_.Schedule());
    EXPECT_EQ(listed_.StatusKind, JobStatus::kIdle);

    edited_.Threads = 1;
    ApplyProperties(edited_, listed_, {}, {});
    EXPECT_EQ(listed_.LogThreads, "1");
}

}  // namespace
}  // namespace vantrel
