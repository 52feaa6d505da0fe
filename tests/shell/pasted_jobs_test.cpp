#include "shell/pasted_jobs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "engine/an_stream.h"
#include "engine/download_job.h"

namespace vantrel {
namespace {

// The jobs of a paste, made and owned as the download list makes them: numbered from 100.
class PasteFixture {
public:
    std::vector<PastedJobs::Pasted> paste(const QString& text,
                                          const QList<const TDClass*>& listed = {}) {
        return PastedJobs::Read(
            text, folders, listed,
            [this] {
                made.push_back(std::make_unique<TDClass>());
                made.back()->UniID = 100 + int(made.size());
                made.back()->IndexFile = "/data/INDEX/" + QString::number(made.back()->UniID);
                return made.back().get();
            },
            [this](TDClass* job) { discarded << job->UniID; });
    }

    QString folder(const QString& name) const {
        QDir(root.path()).mkpath(name);
        return root.path() + "/" + name + "/";
    }

    QTemporaryDir root;
    PastedJobs::Folders folders{.defaultFolder = folder("Downloads"), .known = {folder("Music")}};
    std::vector<std::unique_ptr<TDClass>> made;
    QList<int> discarded;
};

QString jobText(const std::function<void(TDClass&)>& edit) {
    TDClass job;
    job.UniID = 7;
    job.SetURL("http://files.example.org/pub/a.zip");
    job.FName = "a.zip";
    edit(job);
    TAnStream stream(TAnStream::Mode::kAppend);
    stream.WriteObject(job);
    return QString::fromUtf8(stream.Text());
}

TEST(PastedJobsTest, OnlyTextThatBeginsWithAnObjectIsJobText) {
    EXPECT_TRUE(PastedJobs::IsJobText(u"[Object]\r\nType=0"));
    EXPECT_TRUE(PastedJobs::IsJobText(u"[OBJECT]"));
    EXPECT_FALSE(PastedJobs::IsJobText(u"see [object] http://a/b"));
    EXPECT_FALSE(PastedJobs::IsJobText(u"http://a/b"));
}

TEST(PastedJobsTest, TextFromAnyProgramBecomesSafeNewDownloads) {
    PasteFixture f;
    const QString elsewhere = f.folder("elsewhere");
    struct Case {
        QString folder, name;
        QString expectedFolder, expectedName;
        bool mayStart;
    };
    const Case cases[] = {
        {f.folders.defaultFolder, "a.zip", f.folders.defaultFolder, "a.zip", true},
        {f.folder("Music"), "song.ogg", f.folder("Music"), "song.ogg", true},
        // A name is one name, never a path out of the folder.
        {f.folders.defaultFolder, "../../.bashrc", f.folders.defaultFolder, "bashrc", true},
        {f.folders.defaultFolder, "/etc/passwd", f.folders.defaultFolder, "passwd", true},
        // A folder that is not an existing absolute one becomes the default folder.
        {"relative/dir/", "b.zip", f.folders.defaultFolder, "b.zip", true},
        {f.root.path() + "/missing/", "c.zip", f.folders.defaultFolder, "c.zip", true},
        {f.folders.defaultFolder + "../Music/", "d.ogg", f.folder("Music"), "d.ogg", true},
        // An existing folder the user never chose: listed, but not started by itself.
        {elsewhere, "e.zip", elsewhere, "e.zip", false},
    };
    for (const Case& c : cases) {
        const auto pasted = f.paste(jobText([&](TDClass& job) {
            job.FFolder = c.folder;
            job.FName = c.name;
            job.BytesRead = 5000;
            job.FileLength = 9000;
            job.Completed = true;
            job.Deleted = true;
        }));
        ASSERT_EQ(pasted.size(), 1u) << c.name.toStdString();
        const TDClass& job = *pasted[0].job;
        EXPECT_EQ(job.FFolder, c.expectedFolder) << c.folder.toStdString();
        EXPECT_EQ(job.FName, c.expectedName) << c.name.toStdString();
        EXPECT_EQ(pasted[0].mayStart, c.mayStart) << c.folder.toStdString();
        // A new download of this list, from byte 0.
        EXPECT_EQ(job.UniID, 100 + int(f.made.size()));
        EXPECT_TRUE(job.IndexFile.startsWith("/data/INDEX/"));
        EXPECT_EQ(job.BytesRead, 0);
        EXPECT_EQ(job.FileLength, -1);
        EXPECT_FALSE(job.Completed);
        EXPECT_FALSE(job.Deleted);
        EXPECT_TRUE(job.flNameChanged);
    }
}

TEST(PastedJobsTest, TwoDownloadsNeverShareAWorkFile) {
    PasteFixture f;
    TDClass listed;
    listed.FFolder = f.folders.defaultFolder;
    listed.FName = "a.zip";
    // Copy and Paste of a listed download, twice in one text, with a third name on disk.
    QFile onDisk(f.folders.defaultFolder + "a(2).zip");
    ASSERT_TRUE(onDisk.open(QIODevice::WriteOnly));
    const QString copy = jobText([&](TDClass& job) { job.FFolder = f.folders.defaultFolder; });
    const auto pasted = f.paste(copy + copy, {&listed});
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_EQ(pasted[0].job->FName, "a(1).zip");
    EXPECT_EQ(pasted[1].job->FName, "a(3).zip");
}

TEST(PastedJobsTest, ARecordTheListRefusesIsDropped) {
    PasteFixture f;
    const auto pasted = f.paste("[Object]\r\nType=0\r\nFName=x.zip\r\n" +
                                jobText([](TDClass&) {}));
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0].job->FName, "a.zip");
    EXPECT_EQ(f.discarded, QList<int>{101});
    EXPECT_TRUE(f.paste("http://example.org/a.zip").empty());
}

}  // namespace
}  // namespace vantrel
