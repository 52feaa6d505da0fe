// The browser extension's native-messaging host as the browser runs it: framed requests on its
// standard input, framed answers on its standard output, and the hand-off to an instance that
// listens in the user's private runtime folder.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <csignal>

#include "capture/browser_request.h"
#include "common/safe_file_name.h"
#include "common/settings_record.h"
#include "engine/download_job.h"
#include "platform/instance_server.h"
#include "platform/user_folders.h"
#include "shell/add_routine_seams.h"
#include "shell/download_manager.h"
#include "shell/fake_user_interface.h"
#include "shell/hand_off_receiver.h"
#include "shell/link_adder.h"
#include "shell/settings_store.h"
#include "support/memory_secret_store.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

namespace vantrel {

// Google Test finds this overload in the type's namespace and uses it to print a PendingLink when
// an EXPECT_EQ on links fails, as its address, comment and referer between braces.
void PrintTo(const PendingLink& link, std::ostream* out) {
    *out << "{" << link.address.toStdString() << " | " << link.comment.toStdString() << " | "
         << link.referer.toStdString() << "}";
}

namespace {

// The origin the browser passes as the host's first argument for the Chromium extension; startHost
// uses it by default so the host accepts the test's requests.
const QString kChromiumOrigin =
    QStringLiteral("chrome-extension://") + QLatin1StringView(BrowserRequest::kChromiumId) + u'/';

// Native-messaging framing: a 4-byte length in the machine's own byte order, then the JSON. For
// example, "{}" becomes the bytes 02 00 00 00 on a little-endian machine, followed by "{}".
QByteArray frame(const QByteArray& json) {
    const quint32 length = quint32(json.size());
    return QByteArray(reinterpret_cast<const char*>(&length), 4) + json;
}

QByteArray frame(const QJsonObject& message) {
    return frame(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

// Builds in this process the parts of a running instance (settings store, download manager, link
// adder, hand-off receiver), so a link the host hands off ends up as a job in manager. The members
// are declared in the order the initializer list needs: store uses home and secrets, and adder and
// receiver use store and manager.
class BrowserHostTest : public ::testing::Test {
protected:
    BrowserHostTest()
        : store(home.configHome() + "/Corvano/Vantrel.conf", {}, secrets),
          adder(manager, store, ui, seams),
          receiver(adder, manager, ui, seams) {
        TDataRec settings;
        settings.DefFolder = home.path() + "/Downloads/";
        settings.UseGetInfoWindow = false;
        // Settings are published process-wide here and reset in the destructor, so one test's
        // folder and add mode do not leak into the next.
        settings.AutoAdd = false;  // each add is reviewed (and confirmed by the fake)
        settings.AddOnTop = false;
        PublishSettings(settings);
        manager.resetTemplate(settings);
        // Called only after the settings and the job template are in place.
        receiver.setReady();
    }
    ~BrowserHostTest() override {
        // A test that fails midway can leave the host running; it is killed so the next test can
        // start its own.
        if (host.state() != QProcess::NotRunning) {
            host.kill();
            host.waitForFinished(3000);
        }
        PublishSettings(TDataRec{});
    }

    // An instance in the private runtime folder that passes every request to the receiver.
    void listen() {
        // The host finds a running instance through this folder; the test stops unless this
        // fixture holds the claim.
        ASSERT_EQ(server.claim(UserFolders::privateRuntimeFolder()),
                  InstanceServer::Claim::kClaimed);
        server.setHandler([this](int kind, const QString& text) {
            // Each text is recorded before the receiver sees it, so tests can check the exact
            // command and count the hand-offs.
            received << text;
            return receiver.receive(kind, text);
        });
    }

    void startHost(const QStringList& arguments = {kChromiumOrigin}) {
        // The host's error output goes to the test log, while its standard output stays free for
        // the answer frames that ask reads.
        host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        host.start(VANTREL_BROWSER_HOST_BINARY, arguments);
        ASSERT_TRUE(host.waitForStarted(5000));
    }

    // Sends a request and waits for the answer frame.
    QJsonObject ask(const QByteArray& bytes) {
        host.write(bytes);
        QByteArray answer;
        // Reads until the 4-byte prefix has arrived and the whole body it announces has followed.
        // On a timeout the JSON may be partial; it then parses to an empty object, and value("ok")
        // reads false.
        const bool done = test::waitUntil(
            [&] {
                answer += host.readAllStandardOutput();
                return answer.size() >= 4 &&
                       answer.size() >= 4 + BrowserRequest::frameLength(answer.first(4));
            },
            20000);
        EXPECT_TRUE(done) << "no answer to " << bytes.toStdString();
        return QJsonDocument::fromJson(answer.mid(4)).object();
    }

    // The downloads added once the receiver has run what it posted: address, comment and
    // referer of each.
    QList<PendingLink> added() {
        // Gives the receiver's posted work time to run. The list holds every job in the manager,
        // not only new ones, so the indices keep growing within a test.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        QList<PendingLink> jobs;
        for (int i = 0; i < manager.jobs().Count(); ++i) {
            const TDClass* job = manager.jobs().Get(i);
            jobs.append({job->URL(), job->Comment, job->Referer});
        }
        return jobs;
    }

    test::TempHome home;
    test::MemorySecretStore secrets;
    SettingsStore store;
    test::FakeUserInterface ui;
    AddRoutineSeams seams;
    DownloadManager manager;
    LinkAdder adder;
    HandOffReceiver receiver;
    InstanceServer server;
    QProcess host;
    QStringList received;
};

TEST_F(BrowserHostTest, LinksReachTheReceiverExactly) {
    listen();
    startHost();
    // The line breaks and Mode=/Path= lines test that text cannot smuggle extra command fields;
    // the expected comment has the breaks removed.
    const QString text = QStringLiteral("50% off; Ünïcode \u2014 ok\r\nMode=START\r\nPath=/tmp/x");
    EXPECT_TRUE(ask(frame(QJsonObject{{"type", "link"},
                                      {"url", "http://h/a;b%20c.zip"},
                                      {"text", text},
                                      {"referer", "http://h/page?x=1;y=2"}}))
                    .value("ok")
                    .toBool());
    ASSERT_EQ(added().size(), 1);
    EXPECT_EQ(added()[0], (PendingLink{"http://h/a;b%20c.zip",
                                       "50% off; Ünïcode \u2014 okMode=STARTPath=/tmp/x",
                                       "http://h/page?x=1;y=2"}));
    // The text with its line breaks became no add command.
    EXPECT_FALSE(received.last().contains("\r\nMode=")) << received.last().toStdString();

    EXPECT_TRUE(
        ask(frame(QJsonObject{
                {"type", "links"},
                {"referer", "http://h/all;%.html"},
                {"links",
                 QJsonArray{QJsonObject{{"url", "http://h/1;x=%41.zip"}, {"text", "One; 100%"}},
                            QJsonObject{{"url", "file:///etc/passwd"}, {"text", "no"}},
                            QJsonObject{{"url", "ftp://h/\u00e9t\u00e9.zip"},
                                        {"text", "\u00c9t\u00e9"}}}}}))
            .value("ok")
            .toBool());
    const QList<PendingLink> links = added();
    ASSERT_EQ(links.size(), 3);
    EXPECT_EQ(links[1], (PendingLink{"http://h/1;x=%41.zip", "One; 100%", "http://h/all;%.html"}));
    EXPECT_EQ(links[2],
              (PendingLink{"ftp://h/\u00e9t\u00e9.zip", "\u00c9t\u00e9", "http://h/all;%.html"}));
}

TEST_F(BrowserHostTest, RefusesWhatIsNotAWebLink) {
    listen();
    startHost();
    // Each of these must be answered with ok false; the last two requests are a JSON array and a
    // cut-off object.
    for (const char* url :
         {"file:///etc/passwd", "data:text/html,x", "blob:http://h/1", "javascript:alert(1)",
          "/etc/passwd", "command=url=http://h/x;mode=start",
          "vantrel://{7D7F50E2-69AE-49EF-91FE-164734FA26A8}/;u0=http://h/x", "http://"}) {
        const QJsonObject answer =
            ask(frame(QJsonObject{{"type", "link"}, {"url", url}, {"text", "x"}}));
        EXPECT_FALSE(answer.value("ok").toBool()) << url;
    }
    EXPECT_FALSE(ask(frame(QByteArray("[1,2]"))).value("ok").toBool());
    EXPECT_FALSE(ask(frame(QByteArray("{\"type\":"))).value("ok").toBool());
    // Nothing refused may reach the instance or become a job.
    EXPECT_TRUE(received.isEmpty());
    EXPECT_TRUE(added().isEmpty());
}

TEST_F(BrowserHostTest, EndsOnAFrameItCannotRead) {
    listen();
    // A zero length, a length one over the limit with no body, and a frame cut 5 bytes short whose
    // input is then closed.
    const struct {
        const char* name;
        QByteArray bytes;
        bool closeInput;
    } cases[] = {
        {"empty", QByteArray(4, '\0'), false},
        {"over 16 MiB",
         [] {
             const quint32 length = BrowserRequest::kMaxFrameBytes + 1;
             return QByteArray(reinterpret_cast<const char*>(&length), 4);
         }(),
         false},
        {"cut", frame(QByteArray("{\"type\":\"link\",\"url\":\"http://h/x\"}")).chopped(5), true},
    };
    for (const auto& c : cases) {
        // A fresh host for each case, since the previous one has ended.
        startHost();
        host.write(c.bytes);
        if (c.closeInput) host.closeWriteChannel();
        ASSERT_TRUE(test::waitUntil([&] { return host.state() == QProcess::NotRunning; }, 20000))
            << c.name;
        EXPECT_EQ(host.exitCode(), 1) << c.name;
        const QByteArray answer = host.readAllStandardOutput();
        // With toBool(true) a missing answer counts as true and fails, so the host must write a
        // frame with ok false before it exits with 1.
        EXPECT_FALSE(QJsonDocument::fromJson(answer.mid(4)).object().value("ok").toBool(true))
            << c.name;
    }
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(BrowserHostTest, AnswersOnlyItsOwnExtension) {
    // Refused: an unknown Chromium extension, the Firefox manifest with another extension's id,
    // and no arguments at all. Each must exit with 1 and write nothing.
    for (const QStringList& arguments :
         {QStringList{"chrome-extension://aaaabbbbccccddddeeeeffffgggghhhh/"},
          QStringList{"/usr/lib/mozilla/native-messaging-hosts/com.corvano.vantrel.json",
                      "someone-else@example.org"},
          QStringList{}}) {
        startHost(arguments);
        ASSERT_TRUE(host.waitForFinished(10000));
        EXPECT_EQ(host.exitCode(), 1);
        EXPECT_TRUE(host.readAllStandardOutput().isEmpty());
    }
    // The Firefox manifest path with the project's own id is accepted and answers the settings
    // request.
    startHost({"/usr/lib/mozilla/native-messaging-hosts/com.corvano.vantrel.json",
               BrowserRequest::kFirefoxId});
    const QJsonObject settings = ask(frame(QJsonObject{{"type", "settings"}}));
    EXPECT_TRUE(settings.value("ok").toBool());
    EXPECT_TRUE(settings.value("showMenu").toBool());
    EXPECT_EQ(settings.value("linkMenu").toString(), "+ Vantrel: download this file");
}

TEST_F(BrowserHostTest, ABrowserDownloadBecomesAnAddCommandWithItsCookie) {
    listen();
    // Written before the host starts. The five refused downloads below map to these rules: not a
    // ZIP, under 100 bytes, a never-caught site, plus incognito and a blob: address.
    test::writeFile(
        home.configHome() + "/Corvano/Vantrel.conf",
        "[General]\nAcceptingTypes=ZIP\nNeverCatchSites=ads.example\nMinCatchSize=100\n");
    startHost();
    const auto download = [&](const QString& url, double size, bool incognito = false) {
        return ask(frame(QJsonObject{{"type", "download"},
                                     {"url", url},
                                     {"referer", "http://h/page"},
                                     {"cookie", "s=1; t=2"},
                                     {"userAgent", "Test/1.0"},
                                     {"fileName", url.section('/', -1)},
                                     {"fileSize", size},
                                     {"incognito", incognito}}));
    };
    const QJsonObject caught = download("http://h/file.zip", 5000);
    EXPECT_TRUE(caught.value("caught").toBool());
    // Each caught download costs two hand-offs, the clipboard question and then the add command.
    ASSERT_EQ(received.size(), 2);  // the clipboard question, then the command
    EXPECT_EQ(received[0], "CheckClipboard=http://h/file.zip");
    EXPECT_TRUE(received[1].startsWith(
        "Mode=DEFAULT\r\nURL=http://h/file.zip\r\nReferer=http://h/page\r\n"));
    // The cookie travels base64-encoded, so its "; " cannot break the command's lines.
    EXPECT_TRUE(received[1].contains("Cookie=" + QByteArray("s=1; t=2").toBase64()));
    EXPECT_FALSE(received[1].contains("Path=") || received[1].contains("Password="));

    // The server names the file: a path in that name stays out of the command and the job.
    for (const char* name :
         {"../../../.local/bin/run.zip", "/home/user/.profile.zip", "..\\..\\run.zip"}) {
        const qsizetype before = received.size();
        QJsonObject request{{"type", "download"},
                            {"url", "http://h/get?id=7"},
                            {"fileName", name},
                            {"fileSize", 5000}};
        EXPECT_TRUE(ask(frame(request)).value("caught").toBool()) << name;
        ASSERT_EQ(received.size(), before + 2) << name;
        // mid(9) strips the 9 characters of "FileName=" and checks that the remaining name is
        // safe.
        const QStringList lines = received.last().split("\r\n");
        const auto named = std::find_if(lines.begin(), lines.end(),
                                        [](const QString& l) { return l.startsWith("FileName="); });
        ASSERT_NE(named, lines.end()) << received.last().toStdString();
        EXPECT_TRUE(isSafeFileName(named->mid(9))) << named->toStdString();
        ASSERT_FALSE(added().isEmpty());
        // The last job is the one this name produced; its folder must stay the default and its
        // name must lose the separators and the leading dot.
        const TDClass* job = manager.jobs().Get(manager.jobs().Count() - 1);
        EXPECT_EQ(job->FFolder, home.path() + "/Downloads/") << name;
        EXPECT_FALSE(job->FName.contains('/') || job->FName.contains('\\') ||
                     job->FName.startsWith('.'))
            << job->FName.toStdString();
    }

    for (const auto& [url, size, incognito] :
         {std::tuple{"http://h/page.html", 5000.0, false},
          std::tuple{"http://h/small.zip", 10.0, false},
          std::tuple{"http://cdn.ads.example/x.zip", 5000.0, false},
          std::tuple{"http://h/private.zip", 5000.0, true},
          std::tuple{"blob:http://h/x.zip", 5000.0, false}}) {
        const QJsonObject kept = download(url, size, incognito);
        EXPECT_FALSE(kept.value("caught").toBool(true)) << url;
        EXPECT_FALSE(kept.value("reason").toString().isEmpty()) << url;
    }
    // 2 from the first download plus 2 for each of the 3 named files gives 8, so none of the five
    // refused downloads reached the instance.
    EXPECT_EQ(received.size(), 8);
}

// The real program: running, and started by the host when it is not.
TEST_F(BrowserHostTest, StartsTheProgramWhenItIsNotRunning) {
    // No listen() here: no instance holds the runtime folder, so the host has to start the program
    // itself.
    test::writeFile(home.configHome() + "/Corvano/Vantrel.conf",
                    "[General]\nAutoAddMode=0\nUseGetInfoWindow=FALSE\nStartAdded=FALSE\n");
    startHost();
    EXPECT_TRUE(ask(frame(QJsonObject{{"type", "link"}, {"url", "http://127.0.0.1:9/started.zip"}}))
                    .value("ok")
                    .toBool());
    // Closing the host's input ends it, and it exits with 0 even though the program it started
    // keeps running.
    host.closeWriteChannel();
    // The program runs on, but holds nothing of the host's output: it closes with the host.
    ASSERT_TRUE(host.waitForFinished(20000));
    EXPECT_EQ(host.exitCode(), 0);

    // The started instance took the link: it answers that it received it last.
    const QString folder = UserFolders::privateRuntimeFolder();
    QProcess client;
    // The client's "1" on stdout is the started instance answering that this address was the last
    // one it received.
    client.start(HAND_OFF_CLIENT_BINARY, {folder, "1", "http://127.0.0.1:9/started.zip"});
    ASSERT_TRUE(client.waitForFinished(10000));
    EXPECT_EQ(client.readAllStandardOutput().trimmed(), "1");

    // Ends the started program through its lock file, which names its process.
    const QByteArray lock = test::readFile(folder + "instance.lock");
    // The first line of the lock file holds the process id; the check for more than 1 refuses 0
    // from a failed parse and refuses init.
    const pid_t pid = lock.split('\n').value(0).toInt();
    ASSERT_GT(pid, 1);
    ::kill(pid, SIGTERM);
    // kill with signal 0 only tests whether the process exists; it fails once the program has
    // ended.
    EXPECT_TRUE(test::waitUntil([&] { return ::kill(pid, 0) != 0; }, 20000));
}

}  // namespace
}  // namespace vantrel
