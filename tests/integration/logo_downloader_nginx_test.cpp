// The site icon fetch against a real nginx on 127.0.0.1: an icon, a page instead of one, a
// redirect loop and a body too large to be an icon.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "organise/logo_downloader.h"
#include "support/nginx_test.h"
#include "support/wait_until.h"

namespace vantrel {
namespace {

using test::NginxServer;

// Runs TLogoDownloader against a local nginx whose extra locations give each case its own site
// path: the icon file itself, an HTML page, a redirect loop, a 301 to another icon and a redirect
// to a gopher address. SetUp starts that server for every test, returning early when the base
// fixture has already skipped it. fetch connects to finished before calling start, then spins the
// event loop until the signal has arrived or 30 s have passed, and returns the image and whether
// an icon was found.
class LogoDownloaderNginxTest : public test::NginxTest {
protected:
    void SetUp() override {
        test::NginxTest::SetUp();
        if (IsSkipped()) return;
        NginxServer::Options options;
        // The regex location gives every favicon.ico the icon type, while the exact-match
        // locations, which nginx prefers over a regex, answer their own paths with a page, a
        // self-redirect, a 301 and a non-http redirect.
        options.serverDirectives =
            "location ~ favicon\\.ico$ { types { image/x-icon ico; } }\n"
            "location = /page/favicon.ico { default_type text/html; return 200 '<html></html>'; }\n"
            "location = /loop/favicon.ico { return 302 /loop/favicon.ico; }\n"
            "location = /moved/favicon.ico { return 301 /icons/favicon.ico; }\n"
            "location = /away/favicon.ico { return 302 gopher://example.com/favicon.ico; }\n";
        ASSERT_NO_FATAL_FAILURE(startNginx(options));
    }

    struct Result {
        QByteArray image;
        bool found = false;
        bool finished = false;
    };
    Result fetch(const QString& site) {
        Result result;
        TLogoDownloader downloader(site);
        QObject::connect(&downloader, &TLogoDownloader::finished,
                         [&](const QByteArray& image, bool found) {
                             result = {image, found, true};
                         });
        EXPECT_TRUE(downloader.start());
        EXPECT_TRUE(test::waitUntil([&] { return result.finished; }, 30000));
        return result;
    }
};

TEST_F(LogoDownloaderNginxTest, FetchesTheIconOfASite) {
    const QByteArray icon = QByteArray("\0\0\1\0", 4) + QByteArray(1000, 'i');
    ASSERT_TRUE(nginx.addFile("/favicon.ico", icon));
    ASSERT_TRUE(nginx.addFile("/icons/favicon.ico", icon));
    // The icon's address is the site's address with /favicon.ico appended, here under /files.
    EXPECT_EQ(TLogoDownloader(nginx.url("/files")).address(), nginx.url("/files/favicon.ico"));

    const Result plain = fetch(nginx.url("/"));
    EXPECT_TRUE(plain.found);
    EXPECT_EQ(plain.image, icon);
    const Result moved = fetch(nginx.url("/moved"));
    EXPECT_TRUE(moved.found);
    EXPECT_EQ(moved.image, icon);
}

TEST_F(LogoDownloaderNginxTest, APageOrNothingIsNoIcon) {
    EXPECT_FALSE(fetch(nginx.url("/page")).found);
    EXPECT_FALSE(fetch(nginx.url("/missing")).found);  // 404
    EXPECT_FALSE(fetch(nginx.url("/away")).found);     // not http(s)
}

TEST_F(LogoDownloaderNginxTest, ARedirectLoopEndsAfterFiveRedirects) {
    const Result result = fetch(nginx.url("/loop"));
    EXPECT_FALSE(result.found);
    // The loop redirects to itself, so the access log must hold the first request plus exactly
    // kMaxRedirects followed redirects and nothing more.
    EXPECT_EQ(nginx.accessLog(1 + TLogoDownloader::kMaxRedirects).size(),
              1 + TLogoDownloader::kMaxRedirects);
}

TEST_F(LogoDownloaderNginxTest, ABodyTooLargeForAnIconIsNone) {
    // The 600000-byte body is expected to be refused, while one of exactly kMaxBytes comes back
    // whole, so a body the size of the limit still fits.
    ASSERT_TRUE(nginx.addFile("/big/favicon.ico", QByteArray(600 * 1000, 'b')));
    ASSERT_TRUE(nginx.addFile("/fits/favicon.ico", QByteArray(TLogoDownloader::kMaxBytes, 'f')));
    EXPECT_FALSE(fetch(nginx.url("/big")).found);
    const Result fits = fetch(nginx.url("/fits"));
    EXPECT_TRUE(fits.found);
    EXPECT_EQ(fits.image.size(), TLogoDownloader::kMaxBytes);
}

}  // namespace
}  // namespace vantrel
