// "vantrel --check-update" against nginx over TLS with a certificate authority of the test's
// own: what it prints and returns for a newer build, the same build, errors, a certificate
// for another name, an address that is not https://, and answers too long or lying about
// their length.

#include <gtest/gtest.h>

#include <QProcess>

#include "common/version.h"
#include "support/fault_server.h"
#include "support/loopback_port.h"
#include "support/nginx_server.h"
#include "support/temp_home.h"
#include "support/test_ca.h"
#include "support/wait_until.h"

namespace vantrel {
namespace {

// nginx serves the file at this path. The query string added by address() does not change which
// file is served.
constexpr const char* kPath = "/cv/checkversion.asp";

// Each test gets a fresh CA, config home and nginx. Without an nginx binary every test is skipped.
class UpdateCheckNginxTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::NginxServer::installed()) GTEST_SKIP() << "nginx is not installed";
        ASSERT_TRUE(ca.make()) << ca.errorString().toStdString();
    }

    // The certificate always has the common name "localhost", and `names` are its alternative
    // names. Passing only another DNS name gives a certificate the client must reject for this
    // host.
    void startNginx(const QStringList& names = {"DNS:localhost", "IP:127.0.0.1"},
                    const QByteArray& directives = {}) {
        const auto certificate = ca.issue("localhost", names);
        ASSERT_TRUE(certificate);
        test::NginxServer::Options options;
        options.tlsCertificate = certificate->certificate;
        options.tlsKey = certificate->key;
        options.serverDirectives = directives;
        ASSERT_TRUE(nginx.start(options)) << nginx.errorString().toStdString();
    }

    void answer(const QByteArray& body) { ASSERT_TRUE(nginx.addFile(kPath, body)); }

    struct Run {
        int status = -1;
        QString out;
        QString err;
    };

    // The config file is written again before each run, so every run checks only the given
    // address.
    Run checkUpdate(const QString& address) {
        // A time-out far beyond the test's wait: an answer that ends must be seen to end.
        test::writeFile(home.configHome() + "/Corvano/Vantrel.conf",
                        "[General]\nHTTPTimeOut=900\nUpdateCheckURL=" + address.toUtf8() + "\n");
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child trusts only certificates signed by the test CA. SSL_CERT_DIR is removed so an
        // inherited value cannot point it at another directory.
        environment.insert("SSL_CERT_FILE", ca.caFile());
        environment.remove("SSL_CERT_DIR");
        program.setProcessEnvironment(environment);
        program.start(VANTREL_BINARY, {"--check-update"});
        Run run;
        // The event loop runs meanwhile: the fault server behind nginx lives on it.
        if (!test::waitUntil([&] { return program.state() == QProcess::NotRunning; }, 120000))
            return run;
        // -1 remains when the program did not finish within 120 s, and -2 means it did not exit
        // normally.
        run.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
        run.out = QString::fromUtf8(program.readAllStandardOutput());
        run.err = QString::fromUtf8(program.readAllStandardError());
        return run;
    }

    // The access log shows this query exactly as it was sent.
    QString address() const { return nginx.url(QString(kPath) + "?id=3"); }

    test::TempHome home;
    test::TestCa ca;
    test::NginxServer nginx;
};

// Build .850 counts as newer. The version must appear on a line of its own, followed by its
// download page.
TEST_F(UpdateCheckNginxTest, ANewerBuildIsNamedWithItsPage) {
    startNginx();
    answer("Build=.850 beta\r\nVersion=3.9\r\nURL=https://vantrel.example/download\r\n");
    const Run run = checkUpdate(address());
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("\n3.9\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("https://vantrel.example/download"));
    const auto log = nginx.accessLog(1);
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].request, "GET /cv/checkversion.asp?id=3 HTTP/1.1");
}

// An answer naming the running build must give only the "most recent version" line on stdout.
TEST_F(UpdateCheckNginxTest, TheSameBuildIsTheMostRecentVersion) {
    startNginx();
    answer("Build=" + QByteArray::number(version::kBuild) +
           "\r\nVersion=0.1\r\nURL=https://vantrel.example/\r\n");
    const Run run = checkUpdate(address());
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "You have the most recent version of Vantrel.\n");
}

// A 404 and a port with no listener both return 1 and give the reason on stderr. stdout still ends
// with the "most recent version" line.
TEST_F(UpdateCheckNginxTest, FailedChecksSayWhyAndReturnOne) {
    startNginx();
    struct Case {
        const char* name;
        QString address;
        const char* why;
    };
    const Case cases[] = {
        {"not found", nginx.url("/missing"), "the server answered 404"},
        {"unreachable",
         QString("https://localhost:%1/cv/checkversion.asp?id=3").arg(test::unusedLoopbackPort()),
         "no answer"},
    };
    for (const Case& c : cases) {
        const Run run = checkUpdate(c.address);
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_TRUE(run.err.contains(c.why)) << c.name << ": " << run.err.toStdString();
        EXPECT_TRUE(run.out.contains("most recent version")) << c.name;
    }
}

// The handshake fails on the name before any HTTP request is made, so nginx logs nothing.
TEST_F(UpdateCheckNginxTest, ACertificateForAnotherNameIsNotTrusted) {
    startNginx({"DNS:updates.example.org"});
    answer("Build=.850\r\nVersion=3.9\r\nURL=https://vantrel.example/download\r\n");
    const Run run = checkUpdate(address());
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(run.out.contains("3.9"));
    EXPECT_TRUE(nginx.accessLog().isEmpty());
}

// The address is refused before any connection is made, so nginx logs nothing.
TEST_F(UpdateCheckNginxTest, APlainHttpAddressIsNeverAsked) {
    startNginx();
    answer("Build=.850\r\nVersion=3.9\r\nURL=https://vantrel.example/download\r\n");
    QString plain = address();
    plain.replace("https://", "http://");
    const Run run = checkUpdate(plain);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("not an https:// address")) << run.err.toStdString();
    EXPECT_TRUE(nginx.accessLog().isEmpty());
}

// The first check reads a 100 KiB file and must stop at the 64 KiB limit with status 1. The second
// goes through nginx to the fault server, and proxy_buffering off passes its bytes on as they
// come.
TEST_F(UpdateCheckNginxTest, LongAndLyingAnswersAreBounded) {
    test::FaultServer liar;
    ASSERT_TRUE(liar.listening());
    // Four gigabytes announced, a few bytes sent.
    liar.onConnection(
        test::FaultScript()
            .expectRequest()
            .send(
                "HTTP/1.1 200 OK\r\nContent-Length: 4294967296\r\n\r\nBuild=.850\r\nVersion=3.9\r\n"
                "URL=https://vantrel.example/download\r\n")
            .close());
    startNginx({"DNS:localhost"},
               "location /lying { proxy_pass http://127.0.0.1:" + QByteArray::number(liar.port()) +
                   "; proxy_buffering off; }\n");
    QByteArray big = "Build=.850\r\nVersion=3.9\r\nURL=https://vantrel.example/download\r\n";
    big += QByteArray(100 * 1024, 'x');
    answer(big);
    // HTTPTimeOut=900 means a time-out cannot end either run within the 120 s wait. Only the size
    // limit or the end of the stream can end it.
    Run run = checkUpdate(address());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("longer than 64 KiB")) << run.err.toStdString();

    // nginx ends the cut answer with close_notify: the check parses what came, at once.
    run = checkUpdate(nginx.url("/lying"));
    // nginx's error log is printed too, so a failed run shows what the proxy saw.
    EXPECT_EQ(run.status, 0) << run.err.toStdString() << nginx.errorLog().toStdString();
    EXPECT_TRUE(run.out.contains("\n3.9\n"));
}

}  // namespace
}  // namespace vantrel
