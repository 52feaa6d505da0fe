// vantrel-get and its work file in a folder that others may write into, on a disk that is not
// endless: nothing is ever written through a planted link, an existing file is left alone when
// the settings say so, and a server's claim of a size reserves no more than the data needs.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/message_table.h"
#include "engine/index_file.h"
#include "engine/work_file_layout.h"
#include "support/pattern_file_server.h"
#include "vantrel_get_fixture.h"

namespace vantrel {
namespace {

using test::FaultScript;
using test::HttpReply;
using test::PatternFileServer;

using Request = PatternFileServer::Request;

class VantrelGetWorkFileTest : public VantrelGetTest {
protected:
    void configure(const QByteArray& values) {
        test::writeFile(home.configHome() + "/Corvano/Vantrel.conf",
                        "[General]\nPauseBetweenReconnect=0\n" + values);
    }

    qint64 allocatedBytes(const QString& path) const {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
        return qint64(st.st_blocks) * 512;
    }
};

// A link planted at the work file's name, to a file of the user's or to nowhere: the download
// never writes through it. With a free name to move to it goes there; with the name fixed it
// stops with the reason.
TEST_F(VantrelGetWorkFileTest, ALinkPlantedAtTheWorkFileIsNeverFollowed) {
    const QString victim = home.path() + "/victim";
    const QString outside = home.path() + "/outside";
    const struct {
        const char* name;
        const char* target;
        bool fixedName;
    } cases[] = {
        {"to a file, free name", "victim", false},
        {"to a file, fixed name", "victim", true},
        {"dangling, fixed name", "outside", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(outDir()).removeRecursively();
        QDir().mkpath(outDir());
        test::writeFile(victim, "precious\n");
        ASSERT_TRUE(QFile::link(home.path() + "/" + c.target, outFile("small.bin.Vantrel")));
        PatternFileServer server(70000);
        QStringList arguments{server.url("/small.bin")};
        if (c.fixedName) arguments = QStringList{"-o", "small.bin"} + arguments;
        const Run result = run(arguments);
        EXPECT_EQ(test::readFile(victim), "precious\n");
        EXPECT_FALSE(QFileInfo::exists(outside));
        if (c.fixedName) {
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_TRUE(result.err.contains("symbolic link")) << result.err.toStdString();
        } else {
            ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
            EXPECT_EQ(result.out.trimmed(), outFile("small(1).bin").toUtf8());
            EXPECT_TRUE(test::readFile(outFile("small(1).bin")) == server.bytes(0, 69999));
        }
    }
}

// OverwriteMode 3: an existing file of the name stops the download at its first answer,
// before anything is fetched, with message 192.
TEST_F(VantrelGetWorkFileTest, AnExistingFileStopsTheDownloadAtOnceWhenAsked) {
    configure("OverwriteMode=3\n");
    QDir().mkpath(outDir());
    test::writeFile(outFile("kept.bin"), "mine\n");
    PatternFileServer server(4 * 1024 * 1024);
    const Run result = run({"-n", "4", server.url("/kept.bin")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(Msg(192).left(40).toUtf8())) << result.err.toStdString();
    EXPECT_EQ(test::readFile(outFile("kept.bin")), "mine\n");
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(outFile("kept.bin.Vantrel")));
    EXPECT_FALSE(QFileInfo::exists(outDir() + "/descript.ion"));
}

// A server's claim of a size reserves the disk only in steps ahead of the data; a claim no
// disk here can hold is refused with the numbers; a run that received nothing leaves nothing.
TEST_F(VantrelGetWorkFileTest, AClaimedSizeReservesNoMoreThanTheDataNeeds) {
    configure("Attempts=1\n");
    const struct {
        const char* name;
        qint64 claimed;
        qint64 bodyBytes;  // sent by the first answer; later requests are reset
        bool workFileLeft;
        const char* error;
    } cases[] = {
        {"a gigabyte claimed, 10 KB sent", 1000000000, 10240, true, "no connection attempts"},
        {"a terabyte claimed", 1000000000000000, 0, false, "No space left"},
        {"a gigabyte claimed, nothing sent", 1000000000, 0, false, "no connection attempts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(outDir()).removeRecursively();
        PatternFileServer server(c.claimed);
        server.answer = [&](const Request& request) -> std::optional<FaultScript> {
            if (request.number > 1) return FaultScript().reset();
            HttpReply reply(206);
            reply.header("Content-Range", QStringLiteral("bytes 0-%1/%2")
                                              .arg(std::max<qint64>(c.bodyBytes, 1) - 1)
                                              .arg(c.claimed)
                                              .toLatin1());
            if (c.bodyBytes == 0) return FaultScript().send(reply.contentLength(1).head()).reset();
            return FaultScript().send(reply.body(server.bytes(0, c.bodyBytes - 1)).bytes());
        };
        const Run result = run({"-n", "2", server.url("/claim.bin")});
        EXPECT_EQ(result.exitCode, 1);
        const QString work = outFile("claim.bin.Vantrel");
        EXPECT_EQ(QFileInfo::exists(work), c.workFileLeft) << result.err.toStdString();
        if (c.workFileLeft) {
            EXPECT_LT(allocatedBytes(work), 64 * 1024 * 1024);
        }
        EXPECT_TRUE(result.err.contains(c.error)) << result.err.toStdString();
    }
}

// A work file whose index passes its check sum but whose sections cannot be right (one starts
// past its end, so its bytes would count as received): the download starts over and says
// why, and the file that arrives is the file that was served.
TEST_F(VantrelGetWorkFileTest, ADamagedIndexIsRefusedWithItsReason) {
    const qint64 size = 300000;
    PatternFileServer server(size);
    TIndFile index;
    index.WriteText(u"FILE", u"URL", server.url("/damaged.bin"));
    index.WriteNumber(u"FILE", u"Size", size);
    index.WriteNumber(u"FILE", u"Tasks", 2);
    index.WriteFlag(u"FILE", u"CanResume", true);
    index.WriteNumber(u"HTTP0", u"Start", 0);
    index.WriteNumber(u"HTTP0", u"End", 99999);
    index.WriteNumber(u"HTTP1", u"Start", 250000);  // past its end: claims nothing is left
    index.WriteNumber(u"HTTP1", u"End", 199999);
    QDir().mkpath(outDir());
    QByteArray work(size, '\0');
    work += WorkFileLayout::encodeIndexArea(index.EmbeddedText(), size, 4096);
    test::writeFile(outFile("damaged.bin.Vantrel"), work);

    QProcess process;
    process.start(VANTREL_GET_BINARY,
                  {"-d", outDir(), "-o", "damaged.bin", server.url("/damaged.bin")});
    ASSERT_TRUE(process.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 60000));
    const QByteArray err = process.readAllStandardError();
    EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains("[HTTP1] Start = 250000 lies past End + 1 = 200000"))
        << err.toStdString();
    EXPECT_TRUE(test::readFile(outFile("damaged.bin")) == server.bytes(0, size - 1));
}

}  // namespace
}  // namespace vantrel
