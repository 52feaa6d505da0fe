// The connection worker against a real nginx on 127.0.0.1: whole files, ranges, compression,
// a login and redirects, as a download will meet them.

#include <gtest/gtest.h>

#include "common/settings_record.h"
#include "protocols/http_client.h"
#include "protocols/redirect_target.h"
#include "support/http_client_recorder.h"
#include "support/nginx_test.h"
#include "support/pattern_bytes.h"

namespace vantrel {
namespace {

using test::NginxServer;
using test::patternBytes;

// Drives one THTTPClient per fetch against a local nginx and checks the status, body, header and
// the recorder's last event for each case. The fixture's fetch builds a fresh client with
// AutoResume off and a 10 s timeout, lets a test's setUp change it after SetURL and before Start,
// waits up to 30 s for the recorder to report done and copies what came back into a Fetched. The
// redirect test drives one client twice by hand instead, because the first run ends with the 302
// itself and the second must go to the resolved target with the same recorder.
class HttpClientNginxTest : public test::NginxTest {
protected:
    // Fetches `path` with a fresh worker set up by `setUp`.
    struct Fetched {
        QStringList events;
        QByteArray body;
        QByteArray header;
        int status = 0;
        bool complete = false;
    };
    // setUp runs after SetURL, so range ends or a login it sets apply to this address; EXPECT
    // rather than ASSERT lets the helper return a Fetched even when starting or waiting failed.
    Fetched fetch(const QString& path, const std::function<void(THTTPClient&)>& setUp = {}) {
        THTTPClient client;
        client.AutoResume = false;
        client.TimeOut = 10000;
        test::HttpClientRecorder recorder(client);
        EXPECT_TRUE(client.SetURL(nginx.url(path)));
        if (setUp) setUp(client);
        EXPECT_TRUE(client.Start());
        EXPECT_TRUE(recorder.waitForDone(30000));
        // Header, status and completion are read only after done, so they describe the finished
        // answer of this one request.
        return {recorder.events, recorder.body, client.Header(), client.StatusCode(),
                client.Complete()};
    }
};

TEST_F(HttpClientNginxTest, WholeFilesOfAwkwardSizes) {
    ASSERT_NO_FATAL_FAILURE(startNginx());
    // Sizes cover an empty file, a single byte, exactly 4096 and 3 * 1024 * 1024 + 17 = 3145745,
    // an odd size past 3 MiB.
    for (const qint64 size : {qint64(0), qint64(1), qint64(4096), qint64(3 * 1024 * 1024 + 17)}) {
        const QString name = QStringLiteral("/f%1.bin").arg(size);
        ASSERT_TRUE(nginx.addPatternFile(name, size));
        const Fetched fetched = fetch(name);
        EXPECT_EQ(fetched.status, 200) << size;
        EXPECT_TRUE(fetched.complete) << size;
        // Even the zero-byte file must end with "done 0", a normal completion rather than an error
        // code.
        EXPECT_EQ(fetched.events.last(), "done 0") << size;
        EXPECT_TRUE(fetched.body == patternBytes(0, size)) << size;
    }
}

TEST_F(HttpClientNginxTest, RangesAnd416) {
    ASSERT_NO_FATAL_FAILURE(startNginx());
    ASSERT_TRUE(nginx.addPatternFile("/r.bin", 100000));
    // Both ends are inclusive: 1999 - 1000 + 1 = 1000 bytes starting at offset 1000, answered with
    // 206.
    const Fetched middle = fetch("/r.bin", [](THTTPClient& c) {
        c.SetRegetPos(1000);
        c.SetRegetTo(1999);
    });
    EXPECT_EQ(middle.status, 206);
    EXPECT_TRUE(middle.body == patternBytes(1000, 1000));
    EXPECT_EQ(middle.events.last(), "done 0");

    // With only a start, the answer runs to the end of the file: 100000 - 99990 = 10 bytes.
    const Fetched tail = fetch("/r.bin", [](THTTPClient& c) { c.SetRegetPos(99990); });
    EXPECT_EQ(tail.status, 206);
    EXPECT_TRUE(tail.body == patternBytes(99990, 10));

    // A negative end on its own asks for the last 22 bytes, offsets 99978 to 99999.
    const Fetched last = fetch("/r.bin", [](THTTPClient& c) { c.SetRegetTo(-22); });
    EXPECT_TRUE(last.body == patternBytes(100000 - 22, 22));

    // A start past the 100000-byte file draws a 416 with an empty body, and the worker still ends
    // with "done 0".
    const Fetched beyond = fetch("/r.bin", [](THTTPClient& c) { c.SetRegetPos(200000); });
    EXPECT_EQ(beyond.status, 416);
    EXPECT_TRUE(beyond.body.isEmpty());
    EXPECT_EQ(beyond.events.last(), "done 0");
}

TEST_F(HttpClientNginxTest, AServerWithoutRangesSendsTheWholeFile) {
    NginxServer::Options options;
    options.ranges = false;
    ASSERT_NO_FATAL_FAILURE(startNginx(options));
    ASSERT_TRUE(nginx.addPatternFile("/n.bin", 50000));
    // The server ignores the asked start, so its 200 brings all 50000 bytes from offset 0 and the
    // worker passes them on unchanged.
    const Fetched fetched = fetch("/n.bin", [](THTTPClient& c) { c.SetRegetPos(1000); });
    EXPECT_EQ(fetched.status, 200);
    EXPECT_TRUE(fetched.body == patternBytes(0, 50000));  // the owner decides what to keep
}

TEST_F(HttpClientNginxTest, ACompressedAnswerIsHandedOverAsItCame) {
    NginxServer::Options options;
    options.gzip = true;
    ASSERT_NO_FATAL_FAILURE(startNginx(options));
    ASSERT_TRUE(nginx.addFile("/t.txt", QByteArray(100000, 'a')));
    TDataRec settings;
    settings.AcceptGZip = true;
    // Acceptance of compressed answers comes from the published settings, so they are set just for
    // this fetch and put back to defaults right after.
    PublishSettings(settings);
    const Fetched fetched = fetch("/t.txt");
    PublishSettings(TDataRec{});
    EXPECT_TRUE(fetched.header.toLower().contains("content-encoding: gzip"));
    EXPECT_TRUE(fetched.body.startsWith("\x1f\x8b"));
    // The body is handed over still compressed, so it is shorter than the 100000 plain bytes
    // stored.
    EXPECT_LT(fetched.body.size(), 100000);
    EXPECT_EQ(fetched.events.last(), "done 0");  // chunked, ended by its last chunk
}

TEST_F(HttpClientNginxTest, ALoginOpensAProtectedFolder) {
    NginxServer::Options options;
    options.authLocation = "/private/";
    ASSERT_NO_FATAL_FAILURE(startNginx(options));
    ASSERT_TRUE(nginx.addFile("/private/p.txt", "secret file"));
    // Without credentials the fetch still completes, reporting the server's 401 as its status.
    EXPECT_EQ(fetch("/private/p.txt").status, 401);
    // Captures options by reference to reuse the user and password the server was configured with.
    const Fetched fetched = fetch("/private/p.txt", [&](THTTPClient& c) {
        c.SetUserName(QString::fromUtf8(options.authUser));
        c.SetPassword(QString::fromUtf8(options.authPassword));
    });
    EXPECT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.body, "secret file");
}

TEST_F(HttpClientNginxTest, ARedirectIsReportedAndCanBeFollowed) {
    NginxServer::Options options;
    options.redirects = {{"/old.bin", "/new.bin", 302}};
    ASSERT_NO_FATAL_FAILURE(startNginx(options));
    ASSERT_TRUE(nginx.addPatternFile("/new.bin", 1234));

    THTTPClient client;
    client.TimeOut = 10000;
    test::HttpClientRecorder recorder(client);
    ASSERT_TRUE(client.SetURL(nginx.url("/old.bin")));
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_EQ(client.StatusCode(), 302);
    const auto location = client.ResponseHeader().value("Location");
    ASSERT_TRUE(location.has_value());
    // RedirectTarget resolves the Location value against the address just fetched; the test stops
    // if it yields no target.
    const auto target = RedirectTarget(client.GetURL(), *location);
    ASSERT_TRUE(target.has_value());

    // The recorder is reused, so its done count and body are cleared first, letting the wait and
    // the body check see only the second run.
    recorder.doneCount = 0;
    recorder.body.clear();
    ASSERT_TRUE(client.SetURL(*target));
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(recorder.waitForDone());
    EXPECT_EQ(client.StatusCode(), 200);
    EXPECT_TRUE(recorder.body == patternBytes(0, 1234));
}

}  // namespace
}  // namespace vantrel
