// The FTP browser's folder logic over a real connection worker and real FTP servers on
// 127.0.0.1: listings read, folders first, a login kept out of every address yet given back
// to the add path, refusals reported.

#include <gtest/gtest.h>

#include <QDir>

#include "capture/ftp_folder.h"
#include "common/settings_record.h"
#include "integration/peers.h"
#include "shell/worker_ftp_listing.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

namespace vantrel {
namespace {

class FtpBrowserTest : public ::testing::Test {
protected:
    FtpBrowserTest() {
        PublishSettings(TDataRec{});
        QDir().mkpath(root() + "/pub/docs");
        test::writeFile(root() + "/pub/file.bin", QByteArray(1234, 'x'));
        browser.listed = [this](int message) { messages << message; };
    }
    ~FtpBrowserTest() override { PublishSettings(TDataRec{}); }

    QString root() const { return home.path() + "/served"; }

    // Opens `address` and waits for the listing's end: the message shown (0 for none).
    int list(const QString& address) {
        const qsizetype before = messages.size();
        EXPECT_TRUE(browser.open(address));
        EXPECT_TRUE(test::waitUntil([&] { return messages.size() > before; }, 30000))
            << address.toStdString();
        return messages.value(before, -1);
    }

    void expectPubListing() {
        ASSERT_EQ(browser.entries().size(), 2);
        EXPECT_EQ(browser.entries()[0].name, "docs");
        EXPECT_TRUE(browser.entries()[0].folder);
        EXPECT_EQ(browser.entries()[1].name, "file.bin");
        EXPECT_EQ(browser.entries()[1].size, 1234);
    }

    test::TempHome home;
    WorkerFtpListing source;
    FtpFolderBrowser browser{source};
    QList<int> messages;
};

TEST_F(FtpBrowserTest, ListsVsftpdFolders) {
    if (!test::vsftpdCanRun()) GTEST_SKIP() << "vsftpd needs root and its ftp user";
    test::PeerServer ftp;
    ASSERT_TRUE(test::startVsftpd(ftp, root())) << ftp.errorString().toStdString();
    const QString server = QStringLiteral("ftp://127.0.0.1:%1/").arg(ftp.port());
    EXPECT_EQ(list(server + "pub"), 0);
    EXPECT_EQ(browser.folder(), server + "pub/");
    expectPubListing();
    EXPECT_EQ(browser.parentFolder(), server);
    EXPECT_EQ(list(server + "pub/docs/"), 0);
    EXPECT_TRUE(browser.entries().isEmpty());
}

TEST_F(FtpBrowserTest, KeepsALoginApartAndGivesItToTheAddPath) {
    test::PeerServer ftp;
    ASSERT_TRUE(test::startPyftpdlib(ftp, root())) << ftp.errorString().toStdString();
    const QString server = QStringLiteral("127.0.0.1:%1/").arg(ftp.port());
    EXPECT_EQ(list("ftp://user:secret@" + server + "pub/"), 0);
    expectPubListing();
    EXPECT_EQ(browser.folder(), "ftp://" + server + "pub/");
    browser.choose(browser.entries()[1], true);
    EXPECT_EQ(browser.chosen().keys(), QStringList{"ftp://" + server + "pub/file.bin"});
    EXPECT_EQ(browser.addressesToAdd(),
              QStringList{"ftp://user:secret@" + server + "pub/file.bin"});

    // A refused log-on and a folder that is not there are failed listings, not empty
    // folders; the last listing stays.
    EXPECT_EQ(list("ftp://user:wrong@" + server + "pub/"), 288);
    EXPECT_EQ(list("ftp://" + server + "none/"), 288);
    EXPECT_EQ(browser.folder(), "ftp://" + server + "pub/");
    EXPECT_EQ(browser.entries().size(), 2);
}

}  // namespace
}  // namespace vantrel
