// vantrel-get over FTP, HTTPS, proxy tunnels and local files, against real servers on the
// loopback: the file that arrives must be the file that was served, every time.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <csignal>

#include "integration/peers.h"
#include "support/loopback_port.h"
#include "support/nginx_server.h"
#include "support/pattern_bytes.h"
#include "support/temp_home.h"
#include "support/test_ca.h"

namespace vantrel {
namespace {

using test::NginxServer;
using test::PeerServer;
using test::patternBytes;

// Three MiB plus seven bytes, so the last section is shorter than the others.
constexpr qint64 kSize = 3 * 1024 * 1024 + 7;

// Serves pattern bytes from home/served through real servers on the loopback and runs vantrel-get
// against them with a private home and a controlled environment.
class VantrelGetProtocolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(root()));
        // Every protocol test serves this same file, so expectWhole's default size must match it.
        writePattern("/pub/file.bin", kSize);
    }

    QString root() const { return home.path() + "/served"; }
    QString outDir() const { return home.path() + "/out"; }
    QString outFile(const QString& name) const { return outDir() + "/" + name; }

    void writePattern(const QString& path, qint64 size) {
        // The seed 3 must match the patternBytes(..., 3) that expectWhole and expectResumed
        // compare against.
        test::writeFile(root() + path, patternBytes(0, size, 3));
    }

    // The settings file, with more lines of [General].
    void settings(const QByteArray& lines) {
        // Rewrites the whole file each time, so a call replaces the lines from the call before;
        // settings({}) goes back to the base reconnect pause alone.
        test::writeFile(home.configHome() + "/Corvano/Vantrel.conf",
                        "[General]\nPauseBetweenReconnect=1\n" + lines);
    }

    struct Run {
        int exitCode = -1;
        QByteArray err;
        qint64 ms = 0;
    };

    void launch(QProcess& process, const QStringList& arguments) {
        // Starts from the test's own environment, then removes each proxy variable it names, so
        // only proxyEnvironment can add one.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Set only once a TLS fixture has made its authority, so vantrel-get trusts the test
        // certificates.
        if (!caFile.isEmpty()) environment.insert("SSL_CERT_FILE", caFile);
        for (const char* name : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "no_proxy",
                                 "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY", "NO_PROXY"})
            environment.remove(name);
        // Inserted after the removals, so a test's own http_proxy or no_proxy takes effect.
        environment.insert(proxyEnvironment);
        process.setProcessEnvironment(environment);
        process.start(VANTREL_GET_BINARY, QStringList{"-q", "-d", outDir()} + arguments);
        ASSERT_TRUE(process.waitForStarted(5000));
    }

    Run run(const QStringList& arguments) {
        QProcess process;
        QElapsedTimer clock;
        clock.start();
        launch(process, arguments);
        const bool ended =
            QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 120000);
        EXPECT_TRUE(ended);
        if (!ended) process.kill();
        process.waitForFinished(5000);
        // ms measures from before the start to the end, including any waiting between attempts.
        return {process.exitCode(), process.readAllStandardError(), clock.elapsed()};
    }

    // Downloads `url` as `name` with 8 connections and checks every byte.
    void expectWhole(const QString& url, const QString& name, qint64 size = kSize) {
        // Removes the output from an earlier call so a file left over cannot pass the byte check.
        QFile::remove(outFile(name));
        // Eight connections over 3 MiB split the file into several ranged requests.
        const Run result = run({"-n", "8", "-o", name, url});
        EXPECT_EQ(result.exitCode, 0) << url.toStdString() << ": " << result.err.toStdString();
        EXPECT_TRUE(test::readFile(outFile(name)) == patternBytes(0, size, 3)) << url.toStdString();
    }

    // Stops a download part of the way (SIGKILL once the work file holds data), then runs it
    // again to its end.
    void expectResumed(const QString& url, const QString& name) {
        QProcess first;
        launch(first, {"-n", "4", "-o", name, url});
        // The work file sits next to the target name with a .Vantrel suffix until the download
        // ends.
        const QString work = outFile(name) + ".Vantrel";
        // Waits until the first run has written data, then a further half second, so the kill
        // falls in the middle of the transfer.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(work).size() > 0; }, 30000));
        QTest::qWait(500);
        ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
        first.waitForFinished(5000);
        // If the file already exists, the kill came too late to test resuming.
        EXPECT_FALSE(QFile::exists(outFile(name))) << "the first run was to stop before the end";
        const Run second = run({"-n", "4", "-o", name, url});
        EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
        EXPECT_TRUE(test::readFile(outFile(name)) == patternBytes(0, kSize, 3));
    }

    test::TempHome home;
    QString caFile;
    QProcessEnvironment proxyEnvironment;
};

TEST_F(VantrelGetProtocolsTest, FtpFromPyftpdlibOverIpv4AndIpv6) {
    for (const char* host : {"127.0.0.1", "::1"}) {
        PeerServer ftp;
        ASSERT_TRUE(test::startPyftpdlib(ftp, root(), host)) << ftp.errorString().toStdString();
        // An IPv6 literal must be bracketed in a URL, since its colons would otherwise read as a
        // port.
        const QString hostInUrl = QString(host).contains(':') ? QStringLiteral("[%1]").arg(host) : host;
        expectWhole(QStringLiteral("ftp://%1:%2/pub/file.bin").arg(hostInUrl).arg(ftp.port()),
                    QStringLiteral("py-%1.bin").arg(QString(host).contains(':') ? 6 : 4));
        // With a login, and a folder as a page.
        expectWhole(QStringLiteral("ftp://user:secret@%1:%2/pub/file.bin").arg(hostInUrl).arg(ftp.port()),
                    "login.bin");
        // Active mode: the server connects back (PORT, or EPRT over IPv6).
        settings("PassiveModeFTP=FALSE\n");
        expectWhole(QStringLiteral("ftp://%1:%2/pub/file.bin").arg(hostInUrl).arg(ftp.port()), "active.bin");
        // Replaces the line before, so passive mode is back on while each connection keeps its
        // login.
        settings("FTPConnReusing=TRUE\n");
        expectWhole(QStringLiteral("ftp://%1:%2/pub/file.bin").arg(hostInUrl).arg(ftp.port()), "kept.bin");
        settings({});
        // An address ending in a folder is saved as an HTML page that links each file.
        const Run listing = run({"-o", "folder.html",
                                 QStringLiteral("ftp://%1:%2/pub/").arg(hostInUrl).arg(ftp.port())});
        EXPECT_EQ(listing.exitCode, 0) << listing.err.toStdString();
        EXPECT_TRUE(test::readFile(outFile("folder.html")).contains("<a href=\"file.bin\">file.bin</a>"));
    }
}

TEST_F(VantrelGetProtocolsTest, FtpFromVsftpd) {
    // Skips rather than fails where vsftpd cannot start.
    if (!test::vsftpdCanRun()) GTEST_SKIP() << "vsftpd needs root and its ftp user";
    PeerServer ftp;
    ASSERT_TRUE(test::startVsftpd(ftp, root())) << ftp.errorString().toStdString();
    expectWhole(QStringLiteral("ftp://127.0.0.1:%1/pub/file.bin").arg(ftp.port()), "vs.bin");
    settings("PassiveModeFTP=FALSE\n");
    expectWhole(QStringLiteral("ftp://127.0.0.1:%1/pub/file.bin").arg(ftp.port()), "vs-active.bin");
    // Each connection keeps its log-on for its next sections.
    settings("FTPConnReusing=TRUE\n");
    expectWhole(QStringLiteral("ftp://127.0.0.1:%1/pub/file.bin").arg(ftp.port()), "vs-kept.bin");
    // A missing file must fail, and the error must carry 404 for it, as HTTP would.
    const Run missing = run({QStringLiteral("ftp://127.0.0.1:%1/pub/none.bin").arg(ftp.port())});
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_TRUE(missing.err.contains("404")) << missing.err.toStdString();
}

TEST_F(VantrelGetProtocolsTest, FtpResumesAfterAKill) {
    PeerServer ftp;
    ASSERT_TRUE(test::startPyftpdlib(ftp, root(), "127.0.0.1", 256 * 1024))
        << ftp.errorString().toStdString();
    expectResumed(QStringLiteral("ftp://127.0.0.1:%1/pub/file.bin").arg(ftp.port()), "again.bin");
}

TEST_F(VantrelGetProtocolsTest, LocalFiles) {
    // Builds a file URL for the served copy, read with no server at all.
    expectWhole(QUrl::fromLocalFile(root() + "/pub/file.bin").toString(), "local.bin");
    // /dev/zero never ends, so the download must refuse it rather than read it.
    const Run fifo = run({QStringLiteral("file:///dev/zero")});
    EXPECT_NE(fifo.exitCode, 0) << "a device is never read";
}

class VantrelGetTlsTest : public VantrelGetProtocolsTest {
protected:
    // The base SetUp runs first, so the served files exist even when the test is skipped.
    void SetUp() override {
        VantrelGetProtocolsTest::SetUp();
        if (!NginxServer::installed()) GTEST_SKIP() << "nginx is not installed";
        ASSERT_TRUE(ca.make()) << ca.errorString().toStdString();
        // From here launch passes this file as SSL_CERT_FILE.
        caFile = ca.caFile();
    }

    void startNginx(const test::TestCa::Issued& certificate, const QByteArray& rate = {}) {
        // Each call starts nginx with the given certificate and then adds the pattern file under
        // /pub.
        NginxServer::Options options;
        options.tlsCertificate = certificate.certificate;
        options.tlsKey = certificate.key;
        options.limitRate = rate;
        ASSERT_TRUE(nginx.start(options)) << nginx.errorString().toStdString();
        ASSERT_TRUE(nginx.addFile("/pub/file.bin", patternBytes(0, kSize, 3)));
    }

    std::optional<test::TestCa::Issued> good() {
        return ca.issue("localhost", {"DNS:localhost", "IP:127.0.0.1"});
    }

    test::TestCa ca;
    NginxServer nginx;
};

TEST_F(VantrelGetTlsTest, HttpsWithTheAuthorityFromSslCertFile) {
    const auto certificate = good();
    ASSERT_TRUE(certificate);
    ASSERT_NO_FATAL_FAILURE(startNginx(*certificate));
    expectWhole(nginx.url("/pub/file.bin"), "secure.bin");
    // The connections after the first resume its session (the first entry is the readiness
    // probe's plain request). A connection's later requests made no handshake at all.
    const auto log = nginx.accessLog(2);
    ASSERT_GE(log.size(), 2);
    QByteArray reuse;
    qsizetype connections = 0;
    qsizetype resumed = 0;
    for (const auto& entry : log) {
        reuse += entry.range + (entry.sessionReused ? " resumed " : " new ") +
                 QByteArray::number(entry.connectionRequests) + '\n';
        // Only the first request on a connection makes a handshake; the later requests on it are
        // skipped.
        if (entry.connectionRequests != 1) continue;
        ++connections;
        if (entry.sessionReused) ++resumed;
    }
    // Up to two first requests may be new sessions: the probe's entry and the first download
    // connection, which had no session to resume.
    EXPECT_GE(resumed, connections - 2) << reuse.constData();
}

// One connection asks for a file in spans: every span goes on the one TLS connection.
TEST_F(VantrelGetTlsTest, TheSpansOfAConnectionShareItsTlsConnection) {
    const auto certificate = good();
    ASSERT_TRUE(certificate);
    ASSERT_NO_FATAL_FAILURE(startNginx(*certificate));
    // 20 MiB on one connection is fetched as several spans, each a 206 answer.
    const qint64 size = 20 * 1024 * 1024 + 7;
    ASSERT_TRUE(nginx.addFile("/pub/large.bin", patternBytes(0, size, 3)));
    const Run result = run({"-n", "1", "-o", "large.bin", nginx.url("/pub/large.bin")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(test::readFile(outFile("large.bin")) == patternBytes(0, size, 3));
    QList<int> numbers;
    for (const auto& entry : nginx.accessLog(4))
        if (entry.status == 206) numbers << entry.connectionRequests;
    EXPECT_GE(numbers.size(), 3);
    // The spans must be the first, second, third... request on a single connection, so no span
    // opened a new TLS connection.
    for (int i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], i + 1) << "span " << i;
}

TEST_F(VantrelGetTlsTest, BadCertificatesEndTheDownloadAtOnceNamingTheReason) {
    const struct {
        const char* what;
        std::optional<test::TestCa::Issued> certificate;
        const char* reason;
    } cases[] = {
        {"another name", ca.issue("elsewhere", {"DNS:elsewhere.example"}), "Hostname mismatch"},
        {"expired", ca.issue("localhost", {"DNS:localhost"}, -1), "expired"},
        {"self-signed", ca.issue("localhost", {"DNS:localhost"}, 2, true), "self-signed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.certificate);
        ASSERT_NO_FATAL_FAILURE(startNginx(*c.certificate));
        const Run result = run({nginx.url("/pub/file.bin")});
        EXPECT_NE(result.exitCode, 0);
        // The error also names the host that was refused.
        EXPECT_TRUE(result.err.contains("localhost")) << result.err.toStdString();
        EXPECT_TRUE(result.err.toLower().contains(QByteArray(c.reason).toLower())) << result.err.toStdString();
        // A retry would add the reconnect pause, so a run this short shows the failure ended the
        // download at once.
        EXPECT_LT(result.ms, 20000) << "a refused certificate is not tried again";
        const auto log = nginx.accessLog();
        // The handshake failed, so no HTTP request for the file reached nginx.
        EXPECT_FALSE(std::any_of(log.begin(), log.end(),
                                 [](const auto& e) { return e.request.contains("/pub/file.bin"); }))
            << "no request goes to a server that was refused";
        // Stopped so the next case can start nginx again with its own certificate.
        nginx.stop();
    }
}

TEST_F(VantrelGetTlsTest, HttpsResumesAfterAKill) {
    const auto certificate = good();
    ASSERT_TRUE(certificate);
    // "256k" goes to nginx as its limit rate, meant to keep the transfer going long enough for
    // expectResumed to kill it part of the way.
    ASSERT_NO_FATAL_FAILURE(startNginx(*certificate, "256k"));
    expectResumed(nginx.url("/pub/file.bin"), "again.bin");
}

// HTTP and HTTPS through every kind of proxy, and FTP through the tunnels.
TEST_F(VantrelGetTlsTest, ThroughProxiesAndTunnels) {
    const auto certificate = good();
    ASSERT_TRUE(certificate);
    ASSERT_NO_FATAL_FAILURE(startNginx(*certificate));
    NginxServer plain;
    ASSERT_TRUE(plain.start()) << plain.errorString().toStdString();
    ASSERT_TRUE(plain.addFile("/pub/file.bin", patternBytes(0, kSize, 3)));
    PeerServer ftp;
    ASSERT_TRUE(test::startPyftpdlib(ftp, root())) << ftp.errorString().toStdString();

    PeerServer socks5, socks5Login, socks4, http, httpLogin;
    ASSERT_TRUE(test::startMicrosocks(socks5, false)) << socks5.errorString().toStdString();
    ASSERT_TRUE(test::startMicrosocks(socks5Login, true)) << socks5Login.errorString().toStdString();
    ASSERT_TRUE(test::startDante(socks4)) << socks4.errorString().toStdString();
    ASSERT_TRUE(test::startTinyproxy(http, false)) << http.errorString().toStdString();
    ASSERT_TRUE(test::startTinyproxy(httpLogin, true)) << httpLogin.errorString().toStdString();
    // The settings file carries the proxy password in Base64, so it is encoded here.
    const QByteArray password = QByteArray(test::kPeerPassword).toBase64();

    const struct {
        const char* name;
        const char* scheme;  // "HTTP" or "FTP": which proxy settings
        // Written as the UseProxy value for the scheme the case uses.
        int type;
        PeerServer* proxy;
        bool login;
    } cases[] = {
        {"http-1", "HTTP", 1, &httpLogin, true},   {"http-2", "HTTP", 2, &socks4, false},
        {"http-4", "HTTP", 4, &socks5, false},     {"http-4-login", "HTTP", 4, &socks5Login, true},
        {"http-6", "HTTP", 6, &http, false},       {"ftp-2", "FTP", 2, &socks4, false},
        {"ftp-4", "FTP", 4, &socks5Login, true},   {"ftp-6", "FTP", 6, &httpLogin, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray lines = QByteArray(c.scheme) + "UseProxy=" + QByteArray::number(c.type) + "\n" +
                           c.scheme + "ProxAddr=127.0.0.1\n" + c.scheme +
                           "ProxPort=" + QByteArray::number(c.proxy->port()) + "\n";
        // Only proxies started with a login get user and password lines.
        if (c.login)
            lines += QByteArray(c.scheme) + "ProxUser=" + test::kPeerUser + "\n" + c.scheme +
                     "ProxPswd=" + password + "\n";
        // Each case rewrites the whole settings file, so no proxy setting from the case before
        // remains.
        settings(lines);
        // FTP cases fetch from the FTP server; HTTP cases fetch from both plain nginx and the TLS
        // one, the latter saved with -s.bin.
        if (QByteArray(c.scheme) == "FTP") {
            expectWhole(QStringLiteral("ftp://127.0.0.1:%1/pub/file.bin").arg(ftp.port()),
                        QString::fromLatin1(c.name) + ".bin");
        } else {
            expectWhole(plain.url("/pub/file.bin"), QString::fromLatin1(c.name) + ".bin");
            expectWhole(nginx.url("/pub/file.bin"), QString::fromLatin1(c.name) + "-s.bin");
        }
    }
}

// Settings that name no proxy leave it to the environment: a wrong login in http_proxy is
// refused by the proxy, the right one gets the file through it, and no_proxy goes around a
// proxy that is not even there.
TEST_F(VantrelGetProtocolsTest, TheEnvironmentNamesTheProxyWhenTheSettingsNameNone) {
    NginxServer plain;
    // Skips before anything is started when nginx is missing.
    if (!NginxServer::installed()) GTEST_SKIP() << "nginx is not installed";
    ASSERT_TRUE(plain.start()) << plain.errorString().toStdString();
    ASSERT_TRUE(plain.addFile("/pub/file.bin", patternBytes(0, kSize, 3)));
    PeerServer proxy;
    ASSERT_TRUE(test::startTinyproxy(proxy, true)) << proxy.errorString().toStdString();
    const QString at = QStringLiteral("@127.0.0.1:%1").arg(proxy.port());

    // The wrong password must be refused by the proxy: the run fails and leaves no file.
    proxyEnvironment.insert("http_proxy", QStringLiteral("http://") + test::kPeerUser + ":wrong" + at);
    const Run refused = run({"-n", "2", "-o", "refused.bin", plain.url("/pub/file.bin")});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_FALSE(QFile::exists(outFile("refused.bin")));

    // Inserting the same key replaces the value, so this run goes through the proxy with the right
    // login.
    proxyEnvironment.insert("http_proxy", QStringLiteral("http://") + test::kPeerUser + ":" +
                                              test::kPeerPassword + at);
    expectWhole(plain.url("/pub/file.bin"), "through.bin");

    // No proxy listens on this port. Only no_proxy, which lists the server's host, lets the
    // download succeed by going around it.
    proxyEnvironment.insert("http_proxy",
                            QStringLiteral("http://127.0.0.1:%1").arg(test::unusedLoopbackPort()));
    proxyEnvironment.insert("no_proxy", "localhost,127.0.0.1");
    expectWhole(plain.url("/pub/file.bin"), "around.bin");
}

}  // namespace
}  // namespace vantrel
