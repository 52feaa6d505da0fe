// The desktop program with categories, sites and the history: a link handed to it lands in
// its category's folder with its site's login and connection count, and the history keeps
// it; the history is exported without a window.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "common/secret_store.h"
#include "organise/history_file.h"
#include "organise/history_format.h"
#include "organise/site_address.h"
#include "organise/site_table.h"
#include "platform/user_folders.h"
#include "support/nginx_test.h"
#include "support/pattern_bytes.h"
#include "support/scoped_environment.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

namespace vantrel {
namespace {

class OrganiseAppTest : public test::NginxTest {
protected:
    OrganiseAppTest() {
        test::writeFile(home.configHome() + "/Corvano/Vantrel.conf",
                        "[General]\nAutoAddMode=0\nUseGetInfoWindow=FALSE\nStartAdded=TRUE\n");
    }
    ~OrganiseAppTest() override {
        for (QProcess* process : {&second, &first}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->kill();
            process->waitForFinished(3000);
        }
    }

    QString dataFolder() const { return home.dataHome() + "/Corvano/Vantrel/"; }

    void startProcess(QProcess& process, const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(VANTREL_BINARY, arguments);
        ASSERT_TRUE(process.waitForStarted(5000));
    }
    QString log() const {
        return QString::fromUtf8(test::readFile(home.runtimeDir() + "/vantrel/vt.log"));
    }
    bool logShows(const QString& text) const {
        return test::waitUntil([&] { return log().contains(text); }, 15000);
    }

    test::TempHome home;
    // The secrets go to the file in the data folder, never to a desktop's keyring.
    test::ScopedEnvironment noBus{"DBUS_SESSION_BUS_ADDRESS", QByteArray()};
    QProcess first;
    QProcess second;
};

TEST_F(OrganiseAppTest, ALinkTakesItsCategorySiteAndHistory) {
    test::NginxServer::Options options;
    options.authLocation = "/private/";
    ASSERT_NO_FATAL_FAILURE(startNginx(options));
    const qint64 size = 3 * 1024 * 1024;
    ASSERT_TRUE(nginx.addPatternFile("/private/pack.zip", size));

    const QString archives = home.path() + "/Archives/";
    test::writeFile(dataFolder() + "Category.dat",
                    "Stream 1.2 File\r\nCount=0\r\n[Object]\r\nType=1\r\nCatType=1\r\nCatID=25\r\n"
                    "IconIndex=10\r\nCatName=Archives\r\nFolder=" +
                        archives.toUtf8() +
                        "\r\nExtentions=ZIP, TGZ\r\nflCheckExt=True\r\nflPathSpecified=True\r\n");
    {
        auto secrets = SecretStore::open(UserFolders::defaultDataFolder() + "secrets");
        SiteTable sites(dataFolder(), *secrets);
        ASSERT_EQ(sites.open(), SiteTable::OpenResult::kOpened);
        const SiteAddress parts = SiteAddress::split(nginx.url("/private/"));
        TSiteRecord site;
        site.protocol = parts.scheme;
        site.hostpath = parts.hostPath;
        site.domain = parts.host;
        site.username = "user";
        site.password = "secret";
        site.threads = 2;
        ASSERT_TRUE(sites.insert(site));
    }

    startProcess(first, {"/L"});
    ASSERT_TRUE(logShows("AppData0: "));
    startProcess(second, {nginx.url("/private/pack.zip"), "the pack"});
    ASSERT_TRUE(logShows("Download added: #1 pack.zip")) << log().toStdString();
    second.kill();
    ASSERT_TRUE(test::waitUntil([&] { return QFile(archives + "pack.zip").size() == size; }, 30000))
        << log().toStdString();
    EXPECT_TRUE(test::readFile(archives + "pack.zip") == test::patternBytes(0, size));

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(15000));
    const QByteArray list = test::readFile(dataFolder() + "Vantrel.dat");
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

TEST_F(OrganiseAppTest, ExportsTheHistoryWithoutAWindow) {
    THistoryRecord entry;
    entry.ID = 1;
    entry.State = THistoryRecord::kCompletedOnly;
    entry.Date = 45000;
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
        if (QString(name).endsWith(".csv"))
            EXPECT_EQ(written, "Project URL;File path;File size\r\n"
                               "\"http://example.com/a;b.zip\";\"/srv/a;b.zip\";10\r\n");
        else
            EXPECT_TRUE(written.startsWith("<HTML>")) << written.toStdString();
    }

    // A file that cannot be written: an error, and exit status 1.
    QProcess failing;
    startProcess(failing, {"--export-history", home.path() + "/no/such/folder/out.csv"});
    ASSERT_TRUE(failing.waitForFinished(15000));
    EXPECT_EQ(failing.exitCode(), 1);
}

TEST_F(OrganiseAppTest, WritesTheEnglishLanguageFileWithoutADisplay) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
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
    const QByteArray strings = text.mid(text.indexOf("[Strings]\r\n") + 11);
    EXPECT_EQ(strings.count("\r\n"), 377);
    EXPECT_TRUE(strings.startsWith("Project URL\r\n"));
}

}  // namespace
}  // namespace vantrel
