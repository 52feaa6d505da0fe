// The desktop program with categories, sites and the history: a link handed to it lands in
// its category's folder with its site's login and connection count, and the history keeps
// it; the history is exported without a window.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "common/secret_store.h"
#include "integration/desktop_program_test.h"
#include "integration/peers.h"
#include "organise/history_file.h"
#include "organise/history_format.h"
#include "organise/site_table.h"
#include "platform/user_folders.h"
#include "support/nginx_test.h"
#include "support/pattern_bytes.h"
#include "support/test_ca.h"

namespace vantrel {
namespace {

// Links handed over are added silently and started.
class OrganiseAppTest : public test::DesktopProgramTest<test::NginxTest> {
protected:
    // Runs the desktop program as real processes against a local nginx and, in one test,
    // pyftpdlib, with settings under which handed-over links are added silently and started.
    // addSite writes a site with the shared peer login into the data folder's site table before
    // the program starts; handOver starts a second instance with a link, waits until the log shows
    // the first instance added the download, then kills the second. The modes test follows one
    // link through category, site and history with and without windows, reading the saved list and
    // history only after the first instance has ended. Two further tests run the binary alone to
    // export the history and to write the English language file.
    OrganiseAppTest()
        : DesktopProgramTest("AutoAddMode=0\nUseGetInfoWindow=FALSE\nStartAdded=TRUE\n") {}

    // A site for `text` with the tests' login, saving into its own folder when one is given.
    void addSite(const QString& text, int threads, const QString& folder = {}) {
        // The data folder may not exist before the program's first start, and the site table is
        // opened inside it.
        ASSERT_TRUE(QDir().mkpath(dataFolder()));
        auto secrets = SecretStore::open(UserFolders::defaultDataFolder() + "secrets");
        SiteTable sites(dataFolder(), *secrets);
        // Anything but kOpened stops the test here, before a site is inserted.
        ASSERT_EQ(sites.open(), SiteTable::OpenResult::kOpened);
        TSiteRecord site;
        site.setSite(text);
        site.username = test::kPeerUser;
        site.password = test::kPeerPassword;
        site.threads = threads;
        // Without a folder the save type is left alone, which lets the category choose the folder
        // in the modes test.
        if (!folder.isEmpty()) {
            site.savetype = TSiteRecord::kOwnFolder;
            site.folder = folder;
        }
        QString error;
        // insert fills error when it fails, and the assertion prints it.
        ASSERT_TRUE(sites.insert(site, &error)) << error.toStdString();
    }

    // Hands `arguments` to the running first instance, as a second start does.
    void handOver(const QStringList& arguments, const QString& added) {
        // second gets the link as its arguments while first keeps running; the log line with the
        // download's number and file name shows first took it over.
        startProcess(second, arguments);
        ASSERT_TRUE(logShows("Download added: " + added)) << log().toStdString();
        // second is killed once the line appears, so it does not linger into the next hand-over.
        second.kill();
        second.waitForFinished(3000);
    }
};

// With windows and without (--no-gui), the same.
class OrganiseAppModesTest : public OrganiseAppTest, public ::testing::WithParamInterface<bool> {
protected:
    // true runs the program with --no-gui, false with its windows.
    bool headless() const { return GetParam(); }
};

// Names the two instances NoGui and Windows in the test output.
INSTANTIATE_TEST_SUITE_P(Modes, OrganiseAppModesTest, ::testing::Bool(), [](const auto& mode) {
    return std::string(mode.param ? "NoGui" : "Windows");
});

TEST_P(OrganiseAppModesTest, ALinkTakesItsCategorySiteAndHistory) {
    test::NginxServer::Options options;
    options.authLocation = "/private/";
    ASSERT_NO_FATAL_FAILURE(startNginx(options));
    const qint64 size = 3 * 1024 * 1024;
    ASSERT_TRUE(nginx.addPatternFile("/private/pack.zip", size));

    const QString archives = home.path() + "/Archives/";
    // Category 25 claims the ZIP and TGZ extensions and has a folder of its own, so pack.zip must
    // be matched to it by extension.
    test::writeFile(dataFolder() + "Category.dat",
                    "Stream 1.2 File\r\nCount=0\r\n[Object]\r\nType=1\r\nCatType=1\r\nCatID=25\r\n"
                    "IconIndex=10\r\nCatName=Archives\r\nFolder=" +
                        archives.toUtf8() +
                        "\r\nExtentions=ZIP, TGZ\r\nflCheckExt=True\r\nflPathSpecified=True\r\n");
    // The site gives the login nginx demands under /private/ and two threads, which later appear
    // as Threads=2 in the saved list.
    ASSERT_NO_FATAL_FAILURE(addSite(nginx.url("/private/"), 2));

    // Headless, first is started directly with /L and --no-gui, and the AppData0 log line marks it
    // as ready.
    if (headless()) {
        startProcess(first, {"/L", "--no-gui"});
        ASSERT_TRUE(logShows("AppData0: "));
    } else {
        ASSERT_NO_FATAL_FAILURE(startFirstInstance());
    }
    // The second argument becomes the history entry's comment, checked below as "the pack".
    ASSERT_NO_FATAL_FAILURE(handOver({nginx.url("/private/pack.zip"), "the pack"}, "#1 pack.zip"));
    // Waits for the full 3145728 bytes in the category's folder; the program's log is printed if
    // 30 s pass first.
    ASSERT_TRUE(test::waitUntil([&] { return QFile(archives + "pack.zip").size() == size; }, 30000))
        << log().toStdString();
    EXPECT_TRUE(test::readFile(archives + "pack.zip") == test::patternBytes(0, size));

    // terminate lets the program end on its own before Vantrel.dat and history.dat are read; the
    // test fails if it takes over 15 s.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(15000));
    const QByteArray list = test::readFile(dataFolder() + "Vantrel.dat");
    // Category=25 and Threads=2 show the download took both its category and its site's connection
    // count.
    EXPECT_TRUE(list.contains("Category=25\r\n")) << list.toStdString();
    EXPECT_TRUE(list.contains("Threads=2\r\n")) << list.toStdString();
    const auto history = HistoryFile::readAll(dataFolder() + "history.dat");
    ASSERT_EQ(history.records.size(), 1u);
    const THistoryRecord& entry = history.records[0];
    EXPECT_EQ(entry.URL, nginx.url("/private/pack.zip"));
    EXPECT_EQ(entry.Comment, "the pack");
    EXPECT_EQ(entry.Folder, archives);
    EXPECT_EQ(entry.FileName, "pack.zip");
    EXPECT_TRUE(entry.completed());
    EXPECT_EQ(entry.FileSize, size);
}

// The site's login reaches every protocol: an FTP server whose anonymous users see nothing,
// and an HTTPS server that asks for Basic credentials.
TEST_F(OrganiseAppTest, ASitesLoginReachesFtpAndHttps) {
    test::TestCa ca;
    ASSERT_TRUE(ca.make()) << ca.errorString().toStdString();
    const auto certificate = ca.issue("localhost", {"DNS:localhost", "IP:127.0.0.1"});
    ASSERT_TRUE(certificate);
    test::ScopedEnvironment trusted("SSL_CERT_FILE", ca.caFile().toUtf8());
    test::NginxServer::Options options;
    options.authLocation = "/private/";
    options.tlsCertificate = certificate->certificate;
    options.tlsKey = certificate->key;
    ASSERT_NO_FATAL_FAILURE(startNginx(options));
    const qint64 size = 2 * 1024 * 1024 + 3;
    ASSERT_TRUE(nginx.addPatternFile("/private/secure.bin", size));

    // served holds the file under pub/, and anonymous users get an empty folder, so only the
    // site's login can fetch pub/plain.bin.
    const QString served = home.path() + "/served";
    const QString anonymous = home.path() + "/anonymous";
    ASSERT_TRUE(QDir().mkpath(anonymous));
    test::writeFile(served + "/pub/plain.bin", test::patternBytes(0, size));
    test::PeerServer ftp;
    // 0 as the rate leaves pyftpdlib's data connections unthrottled.
    ASSERT_TRUE(test::startPyftpdlib(ftp, served, "127.0.0.1", 0, anonymous))
        << ftp.errorString().toStdString();
    const QString ftpSite = QStringLiteral("ftp://127.0.0.1:%1/").arg(ftp.port());

    const QString ftpFolder = home.path() + "/FromFtp/";
    const QString httpsFolder = home.path() + "/FromHttps/";
    // Each site saves to a folder of its own, so where each file lands shows which site's settings
    // it took.
    ASSERT_NO_FATAL_FAILURE(addSite(ftpSite, 2, ftpFolder));
    ASSERT_NO_FATAL_FAILURE(addSite(nginx.url("/private/"), 2, httpsFolder));

    ASSERT_NO_FATAL_FAILURE(startFirstInstance());
    // Handed over one after the other, the downloads are numbered #1 and #2.
    ASSERT_NO_FATAL_FAILURE(handOver({ftpSite + "pub/plain.bin"}, "#1 plain.bin"));
    ASSERT_NO_FATAL_FAILURE(handOver({nginx.url("/private/secure.bin")}, "#2 secure.bin"));
    // Each file gets up to 60 s; when time runs out, its name and the program's log are printed.
    for (const QString& file : {ftpFolder + "plain.bin", httpsFolder + "secure.bin"}) {
        ASSERT_TRUE(test::waitUntil([&] { return QFile(file).size() == size; }, 60000))
            << file.toStdString() << "\n"
            << log().toStdString();
        EXPECT_TRUE(test::readFile(file) == test::patternBytes(0, size)) << file.toStdString();
    }
}

// Writes one completed history entry and runs the program with --export-history, once for CSV and
// once for HTML, without opening a window.
TEST_F(OrganiseAppTest, ExportsTheHistoryWithoutAWindow) {
    THistoryRecord entry;
    entry.ID = 1;
    entry.State = THistoryRecord::kCompletedOnly;
    entry.Date = 45000;
    // The ";" in the address and the file name is the CSV separator, so the expected line must
    // quote both fields.
    entry.URL = "http://example.com/a;b.zip";
    entry.Folder = "/srv/";
    entry.FileName = "a;b.zip";
    entry.FileSize = 10;
    test::writeFile(dataFolder() + "history.dat", *HistoryFormat::encode(entry));

    for (const char* name : {"out.csv", "out.htm"}) {
        QProcess process;
        const QString path = home.path() + "/" + name;
        startProcess(process, {"--export-history", path});
        ASSERT_TRUE(process.waitForFinished(15000));
        EXPECT_EQ(process.exitCode(), 0) << name;
        const QByteArray written = test::readFile(path);
        // Only the file extension differs between the runs, so it picks the format: CSV is
        // compared whole, HTML only by its opening tag.
        if (QString(name).endsWith(".csv"))
            EXPECT_EQ(written,
                      "Project URL;File path;File size\r\n"
                      "\"http://example.com/a;b.zip\";\"/srv/a;b.zip\";10\r\n");
        else
            EXPECT_TRUE(written.startsWith("<HTML>")) << written.toStdString();
    }

    // A file that cannot be written: an error, and exit status 1.
    QProcess failing;
    // A path under a folder that does not exist cannot be written, and the exit status must be 1.
    startProcess(failing, {"--export-history", home.path() + "/no/such/folder/out.csv"});
    ASSERT_TRUE(failing.waitForFinished(15000));
    EXPECT_EQ(failing.exitCode(), 1);
}

TEST_F(OrganiseAppTest, WritesTheEnglishLanguageFileWithoutADisplay) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With no platform, display, Wayland or session bus variables, /INTL must still write
    // vt_en.int into the working directory and exit with 0.
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home.path());
    process.start(VANTREL_BINARY, {"/INTL"});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QByteArray text = test::readFile(home.path() + "/vt_en.int");
    EXPECT_TRUE(text.startsWith("[Intl File 4.0]\r\nLanguage=English\r\nCharset=1\r\nFont="));
    for (const char* section : {"[dlgCategory]", "[dlgSiteManager]", "[dlgSiteProp]",
                                "[dlgColumns]", "[dlgExport]", "[Strings]"})
        EXPECT_TRUE(text.contains(section)) << section;
    // 11 is the length of "[Strings]\r\n", so strings begins at the first entry; 377 CRLF line
    // ends follow it.
    const QByteArray strings = text.mid(text.indexOf("[Strings]\r\n") + 11);
    EXPECT_EQ(strings.count("\r\n"), 377);
    EXPECT_TRUE(strings.startsWith("Project URL\r\n"));
}

}  // namespace
}  // namespace vantrel
