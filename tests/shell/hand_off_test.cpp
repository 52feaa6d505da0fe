#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "common/message_table.h"
#include "common/settings_record.h"
#include "engine/download_job.h"
#include "fake_user_interface.h"
#include "platform/instance_protocol.h"
#include "shell/add_routine_seams.h"
#include "shell/download_manager.h"
#include "shell/hand_off_lines.h"
#include "shell/hand_off_receiver.h"
#include "shell/link_adder.h"
#include "shell/post_processing_hook.h"
#include "shell/settings_store.h"
#include "shell/text_taker.h"
#include "support/fault_server.h"
#include "support/memory_secret_store.h"
#include "support/temp_home.h"

namespace vantrel {
namespace {

class RecordingSeams : public AddRoutineSeams {
public:
    QList<PendingLink> extractLinks(const QString& text, const QString& base) override {
        extracted << text;
        return {{"http://x/1.zip", "one", base}, {"http://x/2.zip", "two", base}};
    }
    QStringList extracted;
};

// The receiving side of the hand-off, wired as the running instance wires it, with the user
// played by a fake.
class HandOffTest : public ::testing::Test {
protected:
    HandOffTest()
        : store(home.configHome() + "/Corvano/Vantrel.conf", {}, secrets),
          adder(manager, store, ui, seams),
          receiver(adder, manager, ui, seams) {
        settings.DefFolder = home.path() + "/Downloads/";
        settings.DataFolder = home.dataHome() + "/";
        settings.AutoAdd = true;
        settings.AutoAddMode = 0;
        settings.UseGetInfoWindow = false;
        settings.StartAdded = false;
        settings.AddOnTop = false;
        publish();
        receiver.setReady();
    }
    ~HandOffTest() override { PublishSettings(TDataRec{}); }

    void publish() {
        PublishSettings(settings);
        manager.resetTemplate(settings);
    }

    // Runs what was posted to the event loop.
    static void pump() {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    QStringList addresses() const {
        QStringList list;
        for (int i = 0; i < manager.jobs().Count(); ++i)
            list << manager.jobs().Get(i)->URL();
        return list;
    }
    TDClass* job(int i) const { return manager.jobs().Get(i); }

    static QString payload(const QString& url, const QString& comment = {},
                           const QString& referer = {}) {
        return HandOffLines::secondStartPayload({url, comment, referer});
    }

    test::TempHome home;
    TDataRec settings;
    test::MemorySecretStore secrets;
    SettingsStore store;
    test::FakeUserInterface ui;
    RecordingSeams seams;
    DownloadManager manager;
    LinkAdder adder;
    HandOffReceiver receiver;
};

TEST(HandOffPayload, ASecondStartSendsExactlyThreeLines) {
    const struct {
        QStringList arguments;
        const char* payload;
    } cases[] = {
        {{"http://a/f"}, "URL=http://a/f\r\nComment=\r\nReferer="},
        {{"http://a/f", "text", "http://page/", "ignored"},
         "URL=http://a/f\r\nComment=text\r\nReferer=http://page/"},
        {{"/OperaAll", "all", "http://a/1", "http://a/2"},
         "URL=/OperaAll\r\nComment=all\r\nReferer= http://a/1\r\n http://a/2\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HandOffLines::secondStartPayload(c.arguments), c.payload);
}

TEST(HandOffPayload, NamesAreFoundWithoutRegardToCase) {
    HandOffLines lines("url=http://a/f\r\nMODE=start\r\nbroken line\r\nComment=a=b");
    EXPECT_EQ(lines.value(u"URL"), "http://a/f");
    EXPECT_EQ(lines.value(u"mode"), "start");
    EXPECT_EQ(lines.value(u"Comment"), "a=b");
    EXPECT_FALSE(lines.find(u"Referer").has_value());
    lines.set(u"COMMENT", "new");
    EXPECT_EQ(lines.text(), "url=http://a/f\r\nMODE=start\r\nbroken line\r\nCOMMENT=new");
}

TEST(HandOffPayload, PasswordsAreMaskedForDisplay) {
    EXPECT_EQ(MaskedPayload("URL=ftp://me:s3cr@t@host/f\r\nPassword=x\r\nComment=keep"),
              "URL=ftp://me:***@host/f\r\nPassword=***\r\nComment=keep");
    EXPECT_EQ(MaskedPayload("URL=http://host/a:b@c"), "URL=http://host/a:b@c");
}

TEST_F(HandOffTest, AnAddressFromASecondStartBecomesAJob) {
    EXPECT_EQ(receiver.receive(InstanceProtocol::kProcess,
                               payload("http://me:pw@host/dir/file.zip", "a%20link")),
              1);
    ASSERT_EQ(manager.jobs().Count(), 1);
    EXPECT_EQ(job(0)->URL(), "http://host/dir/file.zip");  // credentials leave the address
    EXPECT_EQ(job(0)->UserName, "me");
    EXPECT_EQ(job(0)->Password, "pw");
    EXPECT_EQ(job(0)->FName, "file.zip");
    EXPECT_EQ(job(0)->FFolder, settings.DefFolder);
    EXPECT_EQ(job(0)->Comment, "a link");
    EXPECT_EQ(job(0)->RefererType, 2);
    EXPECT_EQ(manager.queue().jobs(), QList<TDClass*>{job(0)});
    EXPECT_EQ(job(0)->DownloadPriority(), -1);
    EXPECT_EQ(receiver.LastHandOffURL(), "http://me:pw@host/dir/file.zip");
    EXPECT_EQ(receiver.receive(InstanceProtocol::kIsLastAddress, "http://me:pw@host/dir/file.zip"),
              1);
    EXPECT_EQ(receiver.receive(InstanceProtocol::kIsLastAddress, "http://other/"), 0);
}

// Link texts come escaped by browsers old and new: UTF-8 or Latin-1 bytes, and a "%" that
// starts no escape is text.
TEST_F(HandOffTest, ACommentIsDecodedAsUtf8OrLatin1) {
    const struct {
        const char* sent;
        const char16_t* kept;
    } cases[] = {
        {"caf%C3%A9", u"caf\u00E9"},
        {"caf%E9", u"caf\u00E9"},
        {"100%zz and 5%", u"100%zz and 5%"},
    };
    for (const auto& c : cases) {
        receiver.receive(InstanceProtocol::kProcess, payload("http://a/f.zip", c.sent));
        ASSERT_GT(manager.jobs().Count(), 0);
        EXPECT_EQ(job(manager.jobs().Count() - 1)->Comment, QString::fromUtf16(c.kept)) << c.sent;
    }
}

// Only the link the Opera integration hands over skips the information window (that browser
// has shown it); the next link added in any other way shows it again.
TEST_F(HandOffTest, OnlyALinkFromOperaSkipsTheInformationWindow) {
    settings.UseGetInfoWindow = true;
    publish();
    receiver.receive(InstanceProtocol::kProcess, payload("http://a/1.zip") + "\r\nOpera=true");
    adder.appendLink({"http://a/2.zip", "typed", ""});
    adder.AddNext();
    EXPECT_EQ(ui.calls, QStringList{"information: http://a/2.zip"});
    EXPECT_EQ(addresses(), QStringList({"http://a/1.zip", "http://a/2.zip"}));
}

TEST_F(HandOffTest, EveryPayloadBeforeReadyWaitsAndRunsInOrder) {
    HandOffReceiver early(adder, manager, ui, seams);
    for (const char* url : {"http://a/1.zip", "http://a/2.zip", "http://a/3.zip"})
        EXPECT_EQ(early.receive(InstanceProtocol::kProcess, payload(url)), 0);
    pump();
    EXPECT_EQ(manager.jobs().Count(), 0);
    early.setReady();
    pump();
    EXPECT_EQ(addresses(), QStringList({"http://a/1.zip", "http://a/2.zip", "http://a/3.zip"}));
}

TEST_F(HandOffTest, ABatchIsOfferedTogetherAtItsEnd) {
    receiver.receive(0, payload("Begin.", "Begin."));
    for (const char* url : {"http://a/1.zip", "http://a/2.zip", "http://a/2.zip", "http://a/3.zip"})
        EXPECT_EQ(receiver.receive(0, payload(url, "c")), 1);
    pump();
    EXPECT_EQ(manager.jobs().Count(), 0);
    EXPECT_TRUE(receiver.CollectingBatch());
    receiver.receive(0, payload("End.", "End."));
    pump();
    EXPECT_EQ(ui.calls, QStringList{"offer 3"});  // the repeat is dropped
    EXPECT_EQ(addresses(), QStringList({"http://a/1.zip", "http://a/2.zip", "http://a/3.zip"}));
}

TEST_F(HandOffTest, AClipboardQuestionNeverAddsAnything) {
    receiver.setLastClipboardAddress("http://a/x.zip");
    EXPECT_EQ(receiver.receive(0, "URL=http://a/x.zip\r\nCheckClipboard= HTTP://A/X.ZIP "), 1);
    EXPECT_EQ(receiver.receive(0, "URL=http://a/x.zip\r\nCheckClipboard=http://a/y.zip"), 0);
    pump();
    EXPECT_EQ(manager.jobs().Count(), 0);
    EXPECT_TRUE(adder.PendingLinks().isEmpty());
}

TEST_F(HandOffTest, OperaAllLinksAreOfferedOrRefused) {
    receiver.receive(0, HandOffLines::secondStartPayload({"/OperaAll", "page", "http://a/1.zip",
                                                          "not a link", "ftp://a/2.zip"}));
    pump();
    EXPECT_EQ(ui.calls, QStringList{"offer 2"});
    EXPECT_TRUE(ui.offered.at(0).preselected && ui.offered.at(1).preselected);
    EXPECT_EQ(addresses(), QStringList({"http://a/1.zip", "ftp://a/2.zip"}));

    ui.calls.clear();
    EXPECT_EQ(receiver.receive(0, HandOffLines::secondStartPayload({"/OperaAll", "page"})), 0);
    EXPECT_EQ(ui.calls, QStringList{"message: " + Msg(101)});
}

// Numbers in an add command come from another program: out-of-range values fall back to
// the defaults rather than reaching the engine (0 connections would divide by zero).
TEST_F(HandOffTest, AddCommandsValidateTheirNumbers) {
    const struct {
        const char* threads;
        const char* priority;
        int expectedThreads;
        int expectedPriority;
    } cases[] = {
        {"8", "3", 8, 3},       {"0", "0", 5, 0}, {"-3", "5", 5, 2},
        {"1000000", "9", 5, 2}, {"x", "", 5, 2},  {"64", "-1", 64, 2},
    };
    settings.DefThreads = 5;
    publish();
    for (const auto& c : cases) {
        receiver.receive(0, QStringLiteral("URL=http://a/f.zip\r\nMode=ADD\r\nThreads=%1\r\n"
                                           "Priority=%2")
                                .arg(c.threads, c.priority));
        pump();
        ASSERT_GT(manager.jobs().Count(), 0);
        TDClass* added = job(manager.jobs().Count() - 1);
        EXPECT_EQ(added->Threads, c.expectedThreads) << c.threads;
        EXPECT_EQ(added->DownloadPriority(), c.expectedPriority) << c.priority;
        EXPECT_EQ(added->LogThreads, QString(c.expectedThreads, '1'));
    }
}

// However the address arrives, a login inside it moves to the job's login fields: no saved
// address carries a password.
TEST_F(HandOffTest, EveryAddPathSplitsTheLoginOffTheAddress) {
    for (const char* mode : {"", "ADD", "ADDTOQUEUE", "DEFAULT", "START"}) {
        SCOPED_TRACE(mode);
        const int before = manager.jobs().Count();
        QString text = "URL=http://alice:pw123@127.0.0.1:9/x.zip";
        if (*mode) text += QStringLiteral("\r\nMode=%1").arg(QLatin1String(mode));
        receiver.receive(0, text);
        pump();
        ASSERT_EQ(manager.jobs().Count(), before + 1);
        const TDClass* added = job(before);
        EXPECT_EQ(added->URL(), "http://127.0.0.1:9/x.zip");
        EXPECT_EQ(added->UserName, "alice");
        EXPECT_EQ(added->Password, "pw123");
    }
}

TEST_F(HandOffTest, AnAddCommandCarriesItsPropertiesAndStarts) {
    const QString headers = QString::fromLatin1(
        QByteArray("Authorization: Basic " + QByteArray("me:pw").toBase64() + "\r\n").toBase64());
    receiver.receive(0,
                     "URL=http://a/f.zip\r\nMode=start\r\nFileName=a:b?.zip\r\nSize=1234\r\n"
                     "Path=" +
                         home.path() + "/target/\r\nCustomHeaders=" + headers +
                         "\r\nDeleteWhenDone=TRUE\r\nExitWhenDone=true\r\nDoNotRename=TRUE");
    pump();
    ASSERT_EQ(manager.jobs().Count(), 1);
    TDClass* added = job(0);
    EXPECT_EQ(added->FName, "a_b_.zip");
    EXPECT_EQ(added->FileLength, 1234);
    EXPECT_EQ(added->UserName, "me");
    EXPECT_EQ(added->Password, "pw");
    EXPECT_TRUE(added->flDeleteWhenDone && added->flExitWhenDone && added->flNameChanged);
    EXPECT_TRUE(added->AutoStart);  // Mode START started it
    EXPECT_TRUE(ui.calls.first().startsWith("status: " + Msg(108) + " 'a_b_.zip'. " + Msg(109)));
}

TEST_F(HandOffTest, AnFtpFolderIsOfferedForBrowsing) {
    ui.yes = true;
    receiver.receive(0, payload("ftp://host/pub/"));
    pump();
    EXPECT_EQ(ui.calls, QStringList({"ask: " + withLineBreaks(Msg(22)) + "\n\nftp://host/pub/",
                                     "browse: ftp://host/pub/"}));
    EXPECT_EQ(manager.jobs().Count(), 0);

    ui.yes = false;
    ui.calls.clear();
    receiver.receive(0, payload("ftp://host/pub/readme"));
    pump();
    EXPECT_EQ(ui.calls.size(), 1);
    EXPECT_EQ(addresses(), QStringList{"ftp://host/pub/readme"});
}

TEST_F(HandOffTest, TheSaveDialogDecidesNameAndFolder) {
    settings.AutoAddMode = 2;
    publish();
    ui.savePath = "";
    receiver.receive(0, payload("http://a/file.zip"));
    pump();
    EXPECT_EQ(ui.calls, QStringList{"save as: " + settings.DefFolder + "file.zip"});
    EXPECT_EQ(manager.jobs().Count(), 0);  // cancelled

    ui.savePath = home.path() + "/chosen/renamed";
    receiver.receive(0, payload("http://a/file.zip"));
    pump();
    ASSERT_EQ(manager.jobs().Count(), 1);
    EXPECT_EQ(job(0)->FName, "renamed.zip");  // the proposed extension is kept
    EXPECT_EQ(job(0)->FFolder, home.path() + "/chosen/");
    EXPECT_TRUE(job(0)->flNameChanged);
    EXPECT_EQ(store.ReadSetting(u"LastSaveAsPath"), home.path() + "/chosen/");
}

TEST_F(HandOffTest, LinksThatArriveWhileTheUserDecidesFollowAfterwards) {
    settings.AutoAddMode = 2;
    publish();
    ui.deferAnswers = true;
    ui.savePath = home.path() + "/1.zip";
    receiver.receive(0, payload("http://a/1.zip"));
    receiver.receive(0, payload("http://a/2.zip"));
    EXPECT_EQ(receiver.receive(InstanceProtocol::kAddAtOnce, payload("http://a/3.zip")), 0);
    pump();
    EXPECT_TRUE(adder.AddingInProgress());
    EXPECT_EQ(manager.jobs().Count(), 0);

    ui.answerPending();  // the first dialog closes
    pump();
    EXPECT_EQ(addresses(), QStringList{"http://a/1.zip"});
    ui.savePath = home.path() + "/2.zip";
    ui.answerPending();  // the second link's dialog followed by itself
    pump();
    EXPECT_EQ(addresses(), QStringList({"http://a/1.zip", "http://a/2.zip"}));
}

TEST_F(HandOffTest, ATakenNameGetsAUniqueOne) {
    test::writeFile(settings.DefFolder + "file.zip", "x");
    receiver.receive(0, payload("http://a/file.zip"));
    ASSERT_EQ(manager.jobs().Count(), 1);
    EXPECT_EQ(job(0)->FName, "file(1).zip");
}

TEST_F(HandOffTest, AFilePathOpensItsDownloadOrImportsTheFile) {
    receiver.receive(0, payload("http://a/file.zip"));
    test::writeFile(settings.DefFolder + "file.zip.Vantrel", "partial");
    test::writeFile(home.path() + "/other.bin", "x");
    ui.calls.clear();

    receiver.InterpretArgument(settings.DefFolder + "file.zip.Vantrel", {}, {});
    receiver.InterpretArgument(settings.DefFolder + "gone.zip", {}, {});
    receiver.InterpretArgument(home.path() + "/other.bin", {}, {});
    EXPECT_EQ(ui.calls, QStringList({"properties", "import: " + home.path() + "/other.bin"}));
}

TEST_F(HandOffTest, MultiLinkAddressesCarryOrNameTheirLinks) {
    const QString prefix = "vantrel://{7d7f50e2-69ae-49ef-91fe-164734fa26a8}/";
    receiver.receive(0, "URL=" + prefix +
                            "x;r=http%3A%2F%2Fpage%2F;u0=http%3A%2F%2Fa%2F1.zip;"
                            "c0=first;u1=http%3A%2F%2Fa%2F2.zip\r\nOpera=true");
    pump();
    ASSERT_EQ(ui.offered.size(), 2);
    EXPECT_EQ(ui.offered.at(0).link, (PendingLink{"http://a/1.zip", "first", "http://page/"}));

    test::writeFile(home.path() + "/links.html", "<a href=1.zip>");
    receiver.receive(0, "URL=" + prefix + "\r\nComment=" + home.path() +
                            "/links.html\r\n"
                            "Referer=http://x/");
    pump();
    EXPECT_EQ(seams.extracted, QStringList{"<a href=1.zip>"});

    // A page of thousands of links arrives whole and in order (its fields are looked up by
    // name once each, not by walking every field for every link).
    QString many = "URL=" + prefix + "x;r=p";
    for (int n = 0; n < 32000; ++n)
        many += QStringLiteral(";u%1=http%3A%2F%2Fa%2F%1.zip;c%1=t%1").arg(n);
    receiver.receive(0, many + "\r\nOpera=true");
    pump();
    ASSERT_EQ(ui.offered.size(), 32000);
    EXPECT_EQ(ui.offered.at(31999).link, (PendingLink{"http://a/31999.zip", "t31999", "p"}));
}

TEST_F(HandOffTest, ACopiedOrDroppedTextBecomesLinksToAdd) {
    TextTaker taker(adder, manager, ui);
    settings.AcceptingTypes = "ZIP";
    publish();
    ASSERT_TRUE(taker.AddFromText("http://x/listed.zip", {}));
    pump();
    ASSERT_EQ(addresses(), QStringList({"http://x/listed.zip"}));

    // Several links are offered together, filtered by type and without those already listed.
    ui.calls.clear();
    EXPECT_TRUE(taker.AddFromText(
        "http://X/LISTED.zip http://x/a.zip http://x/page.html http://x/b.zip",
        {.skipExisting = true, .filterTypes = true}));
    pump();
    EXPECT_TRUE(ui.calls.contains("offer 2")) << ui.calls.join(", ").toStdString();
    EXPECT_EQ(addresses(),
              QStringList({"http://x/listed.zip", "http://x/a.zip", "http://x/b.zip"}));

    // Nothing left: nothing queued, nothing asked.
    ui.calls.clear();
    EXPECT_FALSE(taker.AddFromText("http://x/a.zip", {.skipExisting = true}));
    EXPECT_FALSE(taker.AddFromText("no address here", {}));
    EXPECT_TRUE(ui.calls.isEmpty());
}

// A download that turns out to be a page pointing at the file fetches the file instead; one
// that only ever points back and forth gives up after five restarts.
class PostProcessingTest : public HandOffTest {
protected:
    PostProcessingTest() : taker(adder, manager, ui), hook(taker) {
        settings.StartAdded = true;
        publish();
        manager.setPostProcessor([this](TDClass& job) { return hook(job); });
        server.onRequest([this](const QByteArray& request) {
            const QByteArray path = request.split(' ').value(1);
            ++served[path];
            const auto page = [](const QByteArray& target) {
                return test::HttpReply(200)
                    .header("Content-Type", "text/html")
                    .body("<html><head><meta http-equiv=\"refresh\" content=\"0; url=" + target +
                          "\"></head><body>Moved</body></html>")
                    .bytes();
            };
            if (path == "/a.html") return test::FaultScript().send(page("b.html"));
            if (path == "/b.html") return test::FaultScript().send(page("a.html"));
            if (path == "/get.html") return test::FaultScript().send(page("files/tool.zip"));
            return test::FaultScript().send(test::HttpReply(200)
                                                .header("Content-Type", "application/zip")
                                                .body("PK-the-file")
                                                .bytes());
        });
    }

    bool finished(TDClass* job) const {
        return job && !job->Running() && job->StatusKind != JobStatus::kRunning &&
               (job->Completed || job->StatusKind == JobStatus::kErrorStopped);
    }

    test::FaultServer server;
    TextTaker taker;
    PostProcessingHook hook;
    QHash<QByteArray, int> served;
};

TEST_F(PostProcessingTest, APageThatRefreshesToTheFileFetchesTheFile) {
    adder.appendLink({server.url("/get.html"), {}, {}});
    adder.AddNext();
    ASSERT_TRUE(test::waitUntil(
        [&] { return served.value("/files/tool.zip") > 0 && finished(job(0)); }, 30000));
    EXPECT_TRUE(job(0)->Completed) << job(0)->ErrorText.toStdString();
    EXPECT_EQ(job(0)->CurrentURL(), server.url("/files/tool.zip"));
    EXPECT_EQ(test::readFile(job(0)->FFolder + job(0)->FName), "PK-the-file");
}

TEST_F(PostProcessingTest, PagesThatRefreshToEachOtherStopAfterFiveRestarts) {
    adder.appendLink({server.url("/a.html"), {}, {}});
    adder.AddNext();
    const auto fetches = [&] { return served.value("/a.html") + served.value("/b.html"); };
    ASSERT_TRUE(test::waitUntil([&] { return fetches() == 6 && finished(job(0)); }, 30000));
    pump();
    EXPECT_EQ(fetches(), 6);
    EXPECT_TRUE(job(0)->Completed);
}

}  // namespace
}  // namespace vantrel
