/*
 * Tests JobCompletion::DClassComplete, which turns a download's work file into the final file. It
 * cuts the file at a given length, unpacks gzip data, picks a name by the overwrite mode, and
 * renames the file or hands the rename to a RenameLaterQueue. It also sets the file date, writes a
 * description line and opens the result. The fixture points one CompletionRequest at a temporary
 * folder and records opened paths instead of launching anything. requestFor is checked for how it
 * fills a request from a job and the settings.
 */
#include "engine/job_completion.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <cmath>

#include "common/message_table.h"
#include "common/ole_date.h"
#include "common/settings_record.h"
#include "engine/download_job.h"
#include "engine/file_opener.h"
#include "engine/index_file.h"
#include "engine/rename_later_queue.h"
#include "engine/work_file_layout.h"
#include "gzip_bytes.h"
#include "protocols/protocol.h"
#include "support/temp_home.h"

namespace vantrel {
namespace {

using State = CompletionOutcome::State;
using Step = CompletionError::Step;

// The work file as the writer leaves it: the data area (received bytes, then whatever the
// reservation put there), the index and its trailer.
QByteArray workFile(const QByteArray& data, qint64 dataEnd, qint64 size, qint64 bytesRead) {
    TIndFile index;
    index.WriteText(u"FILE", u"URL", u"http://h/f");
    index.WriteNumber(u"FILE", u"Size", size);
    index.WriteNumber(u"FILE", u"BytesRead", bytesRead);
    // Resizing pads the data with byte 1 up to dataEnd, so the index area begins after that
    // padding, not straight after the data.
    QByteArray area = data;
    area.resize(dataEnd, '\x01');
    return area + WorkFileLayout::encodeIndexArea(index.EmbeddedText(), dataEnd, 4096);
}

class Completion : public ::testing::Test {
protected:
    // Each test completes the work file f.txt.Vantrel of job 5 in the temporary folder, changing
    // only the request fields it needs.
    Completion() {
        request.uniId = 5;
        request.folder = home.path() + "/";
        request.name = "f.txt";
        request.workExtension = ".Vantrel";
    }
    QString path(const QString& name) const { return home.path() + "/" + name; }
    QString work() const { return path(request.name + request.workExtension); }
    CompletionOutcome complete() { return completion.DClassComplete(request); }

    test::TempHome home;
    CompletionRequest request;
    RenameLaterQueue queue;
    QStringList opened;
    // The opener only records each path and reports success, so tests can check what would have
    // been opened.
    FileOpener opener{[this](const QString& p) {
        opened << p;
        return true;
    }};
    // completion takes the queue by reference and the opener by address. Members are built in
    // declaration order, so both must be declared before it.
    JobCompletion completion{queue, &opener};
};

TEST_F(Completion, CutsTheIndexOffAtItsSize) {
    // workFile gives 10 data bytes, padding up to 40 and the index after them. Cutting at 10
    // leaves exactly the data, and the work file is gone after the rename.
    test::writeFile(work(), workFile("0123456789", 40, 10, 10));
    request.cutAt = 10;
    const CompletionOutcome outcome = complete();
    ASSERT_EQ(outcome.state, State::kDone) << qPrintable(outcome.error.text());
    EXPECT_EQ(outcome.finalName, "f.txt");
    EXPECT_EQ(test::readFile(path("f.txt")), "0123456789");
    EXPECT_FALSE(QFile::exists(work()));
}

TEST_F(Completion, CutsWhereTheCallerSays) {
    const QByteArray plain = "no index here, all of it is data";
    const struct {
        const char* what;
        QByteArray contents;
        qint64 cutAt;
        QByteArray expected;
    } cases[] = {
        {"given position", plain, 5, "no in"},
        {"never longer", "short", 100, "short"},
    };
    for (const auto& c : cases) {
        test::writeFile(work(), c.contents);
        QFile::remove(path("f.txt"));
        request.cutAt = c.cutAt;
        request.overwriteMode = 1;
        const CompletionOutcome outcome = complete();
        EXPECT_EQ(outcome.state, State::kDone) << c.what;
        EXPECT_EQ(test::readFile(path("f.txt")), c.expected) << c.what;
    }
}

TEST_F(Completion, AStreamIsCutInItsTargetAtBytesRead) {
    // An empty workExtension makes f.txt itself the work file, so the cut at 4 happens in the
    // target.
    request.workExtension.clear();
    request.cutAt = 4;
    test::writeFile(path("f.txt"), "streamed and more");
    EXPECT_EQ(complete().state, State::kDone);
    EXPECT_EQ(test::readFile(path("f.txt")), "stre");
}

TEST_F(Completion, MissingWorkFile) {
    // With no work file and no known length, completion fails at the cut step and no target
    // appears.
    CompletionOutcome outcome = complete();
    EXPECT_EQ(outcome.state, State::kFailed);
    EXPECT_EQ(outcome.error.step, Step::kCut);
    EXPECT_TRUE(outcome.error.text().startsWith(Msg(67))) << qPrintable(outcome.error.text());
    EXPECT_FALSE(QFile::exists(path("f.txt")));

    // An empty download never wrote one: it still ends as an empty file.
    request.fileLength = 0;
    outcome = complete();
    EXPECT_EQ(outcome.state, State::kDone) << qPrintable(outcome.error.text());
    EXPECT_TRUE(QFileInfo(path("f.txt")).isFile());
    EXPECT_EQ(QFileInfo(path("f.txt")).size(), 0);
}

TEST_F(Completion, ACompressedTransferEndsUnpackedUnderItsName) {
    const QByteArray text = QByteArray("line of text\n").repeated(5000);
    const QByteArray packed = test::gzipBytes(text);
    // The data area ends 100 bytes past the packed data, and cutAt is the packed size, so padding
    // and index are removed before unpacking. Only f.txt is left in the folder.
    test::writeFile(work(), workFile(packed, packed.size() + 100, packed.size(), packed.size()));
    request.cutAt = packed.size();
    request.gzip = true;
    const CompletionOutcome outcome = complete();
    ASSERT_EQ(outcome.state, State::kDone) << qPrintable(outcome.error.text());
    EXPECT_EQ(test::readFile(path("f.txt")), text);
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList{"f.txt"});
}

TEST_F(Completion, ACorruptCompressedTransferKeepsItsDataAndFails) {
    QByteArray packed = test::gzipBytes(QByteArray("line of text\n").repeated(5000));
    // Chopping a third off the packed stream makes it undecodable.
    packed.chop(packed.size() / 3);
    test::writeFile(work(), workFile(packed, packed.size(), packed.size(), packed.size()));
    request.cutAt = packed.size();
    request.gzip = true;
    // Description and opening are requested so that the test shows a failed unpack skips both: no
    // files.bbs appears and nothing is opened.
    request.describe = true;
    request.descriptionFileName = "files.bbs";
    request.openWhenDone = true;

    const CompletionOutcome outcome = complete();
    ASSERT_EQ(outcome.state, State::kFailed);
    EXPECT_EQ(outcome.error.step, Step::kUnpack);
    EXPECT_EQ(outcome.error.path, work());
    EXPECT_TRUE(outcome.error.text().startsWith(Msg(67) + " '" + work() + "', "))
        << qPrintable(outcome.error.text());
    // The work file keeps the packed bytes exactly as they were cut.
    EXPECT_EQ(test::readFile(work()), packed);
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList{"f.txt.Vantrel"});
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(Completion, OverwriteModes) {
    // Modes 1 and 0 replace the old file. Mode 2 picks f(1).txt and keeps the old one, unless
    // previewMark is set, in which case it replaces it.
    const struct {
        int mode;
        bool preview;
        State state;
        const char* finalName;
        const char* oldFileAfter;  // the file that held the target name before
    } cases[] = {
        {1, false, State::kDone, "f.txt", "new"},
        {0, false, State::kDone, "f.txt", "new"},
        {2, false, State::kDone, "f(1).txt", "old"},
        {2, true, State::kDone, "f.txt", "new"},
        // The download would have been stopped at its start; the old file is not touched.
        {3, false, State::kRenameQueued, "f.txt", "old"},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty folder holding an old f.txt and a work file that reads
        // "new".
        QDir(home.path()).removeRecursively();
        test::writeFile(path("f.txt"), "old");
        test::writeFile(work(), "new");
        request.overwriteMode = c.mode;
        request.previewMark = c.preview;
        const CompletionOutcome outcome = complete();
        EXPECT_EQ(outcome.state, c.state) << c.mode;
        EXPECT_EQ(outcome.finalName, c.finalName) << c.mode;
        EXPECT_EQ(test::readFile(path("f.txt")), c.oldFileAfter) << c.mode;
        if (c.state == State::kDone)
            EXPECT_EQ(test::readFile(path(c.finalName)), "new") << c.mode;
        else
            EXPECT_EQ(test::readFile(work()), "new") << c.mode;
    }
}

TEST_F(Completion, AFailedRenameIsQueuedAndEndsInAnError) {
    // A folder named f.txt blocks the rename under mode 1, so the rename is queued and nothing is
    // opened.
    test::writeFile(path("f.txt/inside"), "a folder in the way");
    test::writeFile(work(), "data");
    request.overwriteMode = 1;
    request.openWhenDone = true;
    const CompletionOutcome outcome = complete();
    EXPECT_EQ(outcome.state, State::kRenameQueued);
    EXPECT_EQ(queue.size(), 1);
    EXPECT_TRUE(opened.isEmpty());  // nothing there to open yet

    QSignalSpy gaveUp(&queue, &RenameLaterQueue::gaveUp);
    // Ticking kAttempts times uses up the queue's tries. gaveUp then fires once with the job id,
    // the source path, the target path and the reason, which a kRename CompletionError formats.
    for (int i = 0; i < RenameLaterQueue::kAttempts; ++i)
        queue.tick();
    ASSERT_EQ(gaveUp.count(), 1);
    EXPECT_EQ(gaveUp.at(0).at(0).toInt(), 5);
    const CompletionError error{Step::kRename, gaveUp.at(0).at(1).toString(),
                                gaveUp.at(0).at(2).toString(), gaveUp.at(0).at(3).toString()};
    EXPECT_EQ(error.text(), Msg(42) + " '" + work() + "' -> '" + path("f.txt") + "', " +
                                gaveUp.at(0).at(3).toString());
    // After giving up, the data is still in the work file.
    EXPECT_EQ(test::readFile(work()), "data");
}

TEST_F(Completion, AFolderInTheWayGetsAFreeNameUnderMode2) {
    // Under mode 2 a folder holding the name counts as taken, so the file goes to f(1).txt.
    test::writeFile(path("f.txt/inside"), "a folder in the way");
    test::writeFile(work(), "data");
    request.overwriteMode = 2;
    const CompletionOutcome outcome = complete();
    EXPECT_EQ(outcome.state, State::kDone);
    EXPECT_EQ(outcome.finalName, "f(1).txt");
    EXPECT_EQ(test::readFile(path("f(1).txt")), "data");
}

TEST_F(Completion, RefusesANameThatLeavesTheFolder) {
    test::writeFile(path("sub/x.Vantrel"), "data");
    // Names with a path separator, an empty name, a leading dot and ".." all fail at the rename
    // step. The file in sub is left untouched, and a relative folder fails too.
    for (const char* name : {"../x", "sub/x", "", ".hidden", ".."}) {
        request.name = name;
        const CompletionOutcome outcome = complete();
        EXPECT_EQ(outcome.state, State::kFailed) << name;
        EXPECT_EQ(outcome.error.step, Step::kRename) << name;
    }
    EXPECT_EQ(test::readFile(path("sub/x.Vantrel")), "data");
    request.name = "f.txt";
    request.folder = "relative/";
    EXPECT_EQ(complete().state, State::kFailed);
}

TEST_F(Completion, FileDate) {
    const QDateTime server(QDate(2009, 6, 7), QTime(8, 9, 10));
    // The server's date is used only when the setting is on and the value is a finite date, inside
    // the calendar and not in the future. Otherwise the final file's time is near the present.
    const struct {
        const char* what;
        bool fromServer;
        double date;
        bool expectServer;
    } cases[] = {
        {"server's date", true, oleFromDateTime(server), true},
        {"setting off", false, oleFromDateTime(server), false},
        {"no date", true, -1, false},
        {"not a number", true, std::nan(""), false},
        {"beyond the calendar", true, 1e300, false},
        {"from the future", true, oleFromDateTime(QDateTime::currentDateTime().addYears(5)), false},
    };
    for (const auto& c : cases) {
        QFile::remove(path("f.txt"));
        test::writeFile(work(), "data");
        QFile file(work());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The work file is dated 2000 first, so a time within a minute of now shows the time was
        // set anew rather than kept.
        file.setFileTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
                         QFileDevice::FileModificationTime);
        file.close();
        request.fileDateFromServer = c.fromServer;
        request.fileDateTime = c.date;
        ASSERT_EQ(complete().state, State::kDone) << c.what;
        const QDateTime modified = QFileInfo(path("f.txt")).lastModified();
        if (c.expectServer)
            EXPECT_EQ(modified, server) << c.what;
        else
            EXPECT_LT(modified.secsTo(QDateTime::currentDateTime()), 60) << c.what;
    }
}

TEST_F(Completion, DescriptionLineNamesTheFinishedFile) {
    test::writeFile(path("f.txt"), "old");
    // Mode 2 finishes the file as f(1).txt. The stale files.bbs line for that name is replaced by
    // the comment and the URL in brackets, without user and password. The name column's padding is
    // kept and other lines are untouched.
    test::writeFile(path("files.bbs"), "f(1).txt     stale [x]\nother        keep [y]\n");
    test::writeFile(work(), "new");
    request.overwriteMode = 2;
    request.describe = true;
    request.descriptionFileName = "files.bbs";
    request.comment = "The tool";
    request.url = "http://user:pw@h/f.txt";
    const CompletionOutcome outcome = complete();
    ASSERT_EQ(outcome.state, State::kDone);
    EXPECT_TRUE(outcome.descriptionError.isEmpty()) << qPrintable(outcome.descriptionError);
    EXPECT_EQ(test::readFile(path("files.bbs")),
              "f(1).txt     The tool [http://h/f.txt]\nother        keep [y]\n");

    test::writeFile(work(), "new");
    // A description file name that leaves the folder yields a descriptionError.
    request.descriptionFileName = "../files.bbs";
    EXPECT_FALSE(complete().descriptionError.isEmpty());
}

TEST_F(Completion, OpensTheFinishedFileWhenAsked) {
    test::writeFile(work(), "data");
    request.openWhenDone = false;
    complete();
    EXPECT_TRUE(opened.isEmpty());

    test::writeFile(work(), "data");
    request.overwriteMode = 1;
    request.openWhenDone = true;
    // With the command just %1, the opener receives the final path itself.
    request.openCommand = "%1";
    complete();
    EXPECT_EQ(opened, QStringList{path("f.txt")});
}

TEST(CompletionRequestFor, TakesTheJobAndTheSettings) {
    TDClass job;
    job.UniID = 42;
    job.FFolder = "/d/";
    job.FName = "n.bin";
    job.FileLength = 9;
    job.BytesRead = 7;
    job.FileDateTime = 1234.5;
    job.Comment = "c";
    job.SetURL("http://h/n.bin");
    job.flNoDescription = true;
    TDataRec settings;
    settings.OverwriteMode = 3;
    settings.Descript = true;
    settings.DescrName = "descript.ion";
    settings.OpenCompleteFile = 2;
    settings.OpenCommandLine = "viewer %1";
    settings.FileDateTimeFromServer = true;

    // The third argument turns gzip on in the request.
    CompletionRequest r = JobCompletion::requestFor(job, settings, true, false);
    EXPECT_EQ(r.uniId, 42);
    EXPECT_EQ(r.folder + r.name + r.workExtension, job.WorkFilePath());
    EXPECT_EQ(r.cutAt, 9);  // the size, whatever an older index in the work file says
    EXPECT_EQ(r.fileLength, 9);
    EXPECT_TRUE(r.gzip);
    EXPECT_EQ(r.overwriteMode, 3);
    EXPECT_TRUE(r.fileDateFromServer);
    EXPECT_EQ(r.fileDateTime, 1234.5);
    EXPECT_FALSE(r.describe);  // the job asked for none
    EXPECT_EQ(r.url, "http://h/n.bin");
    // OpenCompleteFile 2 turns openWhenDone on.
    EXPECT_TRUE(r.openWhenDone);
    EXPECT_EQ(r.openCommand, "viewer %1");

    job.FileLength = -1;  // never known: what arrived
    EXPECT_EQ(JobCompletion::requestFor(job, settings, false, false).cutAt, 7);
    job.FileLength = 9;
    // For RTSP the target is the work file itself, and the cut is at BytesRead 7 even though the
    // length 9 is known.
    job.SetProtocol(kRTSP);
    r = JobCompletion::requestFor(job, settings, false, false);
    EXPECT_EQ(r.cutAt, 7);
    EXPECT_EQ(r.workExtension, "");
}

}  // namespace
}  // namespace vantrel
