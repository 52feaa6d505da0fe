// One worker keeping its FTP control connection, against pyftpdlib and vsftpd: sections of a
// file (each but the last aborted at its end) and files of other folders, all on one log-on
// and byte for byte.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "integration/peers.h"
#include "protocols/http_client.h"
#include "support/http_client_recorder.h"
#include "support/pattern_bytes.h"
#include "support/temp_home.h"

namespace vantrel {
namespace {

using test::patternBytes;
using test::PeerServer;

constexpr qint64 kFileSize = 2 * 1024 * 1024 + 3;
constexpr qint64 kOtherSize = 100 * 1000;

struct Transfer {
    const char* path;
    qint64 from;
    qint64 to;  // inclusive; 0 to the end
};

void fetchOnOneLogOn(const QString& site) {
    THTTPClient client;
    client.ReuseFTPConnection = true;
    client.TimeOut = 30000;
    test::HttpClientRecorder recorder(client);
    // Sections of one file (the first two cut short by the worker), a file of another folder
    // (a relative CWD from /pub would miss it), and back.
    const Transfer transfers[] = {
        {"/pub/file.bin", 0, 700000},          {"/pub/file.bin", 700001, 1500000},
        {"/pub/file.bin", 1500001, 0},         {"/pub2/other.bin", 0, 0},
        {"/pub/file.bin", 1000, 1999},
    };
    for (const Transfer& each : transfers) {
        SCOPED_TRACE(QStringLiteral("%1 from %2").arg(each.path).arg(each.from).toStdString());
        recorder.body.clear();
        recorder.doneCount = 0;
        ASSERT_TRUE(client.SetURL(site + QLatin1String(each.path)));
        client.SetRegetPos(each.from);
        client.SetRegetTo(each.to);
        ASSERT_TRUE(client.Start());
        ASSERT_TRUE(recorder.waitForDone(60000));
        const bool other = QLatin1String(each.path).contains(QLatin1String("pub2"));
        const qint64 size = other ? kOtherSize : kFileSize;
        const qint64 end = each.to > 0 ? each.to + 1 : size;
        EXPECT_TRUE(client.Complete());
        EXPECT_TRUE(recorder.body == patternBytes(each.from, end - each.from, other ? 5 : 3))
            << recorder.body.size() << " bytes";
    }
    const QStringList logOns = recorder.statusLines.filter(QRegularExpression("^3: USER "));
    EXPECT_EQ(logOns.size(), 1) << recorder.statusLines.join('\n').toStdString();
    EXPECT_TRUE(recorder.statusLines.contains("3: CWD /pub2"));
    EXPECT_TRUE(recorder.statusLines.contains("3: CWD /pub"));
}

class FtpKeptConnectionPeers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        test::writeFile(root() + "/pub/file.bin", patternBytes(0, kFileSize, 3));
        test::writeFile(root() + "/pub2/other.bin", patternBytes(0, kOtherSize, 5));
    }
    QString root() const { return dir.path() + "/served"; }

    QTemporaryDir dir;
};

TEST_F(FtpKeptConnectionPeers, Pyftpdlib) {
    PeerServer ftp;
    ASSERT_TRUE(test::startPyftpdlib(ftp, root())) << ftp.errorString().toStdString();
    fetchOnOneLogOn(QStringLiteral("ftp://127.0.0.1:%1").arg(ftp.port()));
}

TEST_F(FtpKeptConnectionPeers, Vsftpd) {
    if (!test::vsftpdCanRun()) GTEST_SKIP() << "vsftpd needs root and its ftp user";
    PeerServer ftp;
    ASSERT_TRUE(test::startVsftpd(ftp, root())) << ftp.errorString().toStdString();
    fetchOnOneLogOn(QStringLiteral("ftp://127.0.0.1:%1").arg(ftp.port()));
}

}  // namespace
}  // namespace vantrel
