#include "capture/post_processing.h"

#include <gtest/gtest.h>

#include "capture/file_type_filter.h"
#include "capture/text_links.h"

namespace vantrel {
namespace {

using Action = PostProcessing::Action;

FinishedDownload page(const QString& address, qint64 size = 2000) {
    FinishedDownload download;
    download.address = address;
    download.fileName = address.section(u'/', -1);
    download.bytesRead = size;
    download.contentType = "text/html";
    download.textContent = true;
    return download;
}

TEST(PostProcessing, ExaminesOnlyFilesThatMayStandForAnother) {
    FinishedDownload download = page("http://h/file.zip", 9000);
    download.textContent = false;
    EXPECT_TRUE(PostProcessor::examinesFile(download));
    download.bytesRead = 20000;
    EXPECT_FALSE(PostProcessor::examinesFile(download));
    download.textContent = true;
    EXPECT_TRUE(PostProcessor::examinesFile(download));
    download.bytesRead = 153600;
    EXPECT_FALSE(PostProcessor::examinesFile(download));
    download.bytesRead = 0;
    EXPECT_FALSE(PostProcessor::examinesFile(download));
    download.address = "http://www.simtel.net/get/file.zip";
    EXPECT_TRUE(PostProcessor::examinesFile(download));
}

TEST(PostProcessing, FollowsWhatAPageOrListPointsTo) {
    const FileTypeFilter filter(true, "ZIP, MP3", "");
    const PostProcessor processor(filter);
    FinishedDownload small = page("http://h/dir/get.php");
    FinishedDownload named = page("http://h/dir/list.m3u");
    named.contentType = "audio/x-mpegurl";
    named.textContent = false;
    FinishedDownload netShow = page("http://h/live.nsc");
    FinishedDownload metalink = page("http://h/file.metalink");
    metalink.languageCountry = "de";
    FinishedDownload binary = page("http://h/dir/get.php");
    binary.textContent = false;
    binary.contentType = "application/octet-stream";

    // "http://h/x.zip" as UTF-16 in hexadecimal.
    const QByteArray utf16Hex =
        QByteArray::fromRawData(reinterpret_cast<const char*>(u"http://h/x.zip"), 28).toHex();

    const struct {
        const char* name;
        FinishedDownload download;
        QByteArray contents;
        Action action;
        QString use;
        QStringList alternates;
    } cases[] = {
        {"meta refresh, relative",
         small,
         "<html><head><meta http-equiv=\"refresh\" content=\"0; "
         "url=../files/a.zip\"></head></html>",
         Action::kRestart,
         "http://h/files/a.zip",
         {"http://h/files/a.zip"}},
        {"meta refresh, the old form",
         small,
         "<meta http-equiv=refresh content=\"5;url=http://m/b.zip\">",
         Action::kRestart,
         "http://m/b.zip",
         {"http://m/b.zip"}},
        {"refresh to itself is no new address",
         small,
         "<meta http-equiv=\"refresh\" content=\"0; url=HTTP://h/dir/get.php\">",
         Action::kTakeText,
         "",
         {}},
        {"refresh to a local file is not followed",
         small,
         "<meta http-equiv=\"refresh\" content=\"0; url=file:///etc/passwd\">",
         Action::kTakeText,
         "",
         {}},
        {"a frame with the file",
         small,
         "<iframe src=\"/pub/c.mp3\"></iframe><img src=x.png>",
         Action::kRestart,
         "http://h/pub/c.mp3",
         {"http://h/pub/c.mp3"}},
        {"a moved page",
         small,
         "<title>302 Found</title><p>The document has moved <a href=\"http://n/d.zip\">here</a>",
         Action::kRestart,
         "http://n/d.zip",
         {"http://n/d.zip"}},
        {"a list of mirrors",
         small,
         "http://m1/f.zip\r\nhttp://m2/f.zip\r\nfile:///tmp/f.zip",
         Action::kRestart,
         "http://m1/f.zip",
         {"http://m1/f.zip", "http://m2/f.zip"}},
        {"a binary file stays as it is", binary, "<a href=x.zip>x</a>", Action::kNone, "", {}},
        {"a playlist is offered",
         named,
         "#EXTM3U\nhttp://h/1.mp3\nhttp://h/2.mp3\n",
         Action::kTakeText,
         "",
         {}},
        {"NetShow",
         netShow,
         "[Address]\nUnicast URL=" + utf16Hex + "\n",
         Action::kRestart,
         "http://h/x.zip",
         {"http://h/x.zip"}},
        {"metalink, the user's country first",
         metalink,
         "<?xml version=\"1.0\"?><metalink><files><file name=\"f.iso\"><resources>"
         "<url type=\"http\" location=\"us\">http://us/f.iso</url>"
         "<url type=\"http\" location=\"de\">http://de/f.iso</url>"
         "<url type=\"file\">file:///f.iso</url></resources></file></files></metalink>",
         Action::kRestart,
         "http://de/f.iso",
         {"http://us/f.iso", "http://de/f.iso"}},
    };
    for (const auto& c : cases) {
        const PostProcessing result = processor.postProcess(c.download, c.contents);
        EXPECT_EQ(int(result.action), int(c.action)) << c.name;
        EXPECT_EQ(result.use, c.use) << c.name;
        EXPECT_EQ(result.alternates, c.alternates) << c.name;
        if (result.action == Action::kTakeText) {
            EXPECT_EQ(result.referer, c.download.address) << c.name;
        }
    }
}

TEST(PostProcessing, StopsStartingADownloadAgainAfterFiveTimes) {
    const FileTypeFilter filter(true, "ZIP", "");
    const PostProcessor processor(filter);
    // A refreshes to B and B to A: each restart is counted by the caller.
    FinishedDownload download = page("http://h/a.html");
    const QByteArray toB = "<meta http-equiv=\"refresh\" content=\"0; url=b.html\">";
    for (int restarts = 0; restarts < PostProcessor::kMaxRestarts; ++restarts) {
        download.restarts = restarts;
        EXPECT_EQ(processor.postProcess(download, toB).action, Action::kRestart);
    }
    download.restarts = PostProcessor::kMaxRestarts;
    EXPECT_EQ(processor.postProcess(download, toB).action, Action::kNone);

    // A page that keeps asking to be reloaded with its cookie.
    FinishedDownload reload = page("http://h/r.html", 6000);
    reload.reloadWithCookie = true;
    reload.setCookie = "s=1";
    const QByteArray again = "<body onload=\"x()\"><script>document.location.reload()</script>";
    EXPECT_EQ(processor.postProcess(reload, again).action, Action::kReloadWithCookie);
    EXPECT_EQ(processor.postProcess(reload, again).cookie, "s=1");
    reload.restarts = PostProcessor::kMaxRestarts;
    EXPECT_EQ(processor.postProcess(reload, again).action, Action::kNone);
}

TEST(PostProcessing, OffersOnlyNetworkAddressesOfAServersPlaylist) {
    const auto links =
        linksOfText({.text = "http://h/1.mp3 file:///home/me/.ssh/id_rsa ftp://h/2.mp3",
                     .referer = "http://h/list.m3u",
                     .sourceKind = kSourceTextToScan,
                     .networkOnly = true});
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].address, "http://h/1.mp3");
    EXPECT_EQ(links[1].address, "ftp://h/2.mp3");
}

TEST(PostProcessing, NamesVideosFromTheirService) {
    const FileTypeFilter filter(true, "ZIP", "");
    FinishedDownload download = page("http://www.youtube.com/watch?v=abc123", 200000);
    download.fileName.clear();
    const PostProcessing result = PostProcessor(filter).postProcess(
        download,
        "var cfg = {fmt_url_map=34|http://v1.cache/videoplayback?id=1,5|http://v2.cache/v?id=2}");
    EXPECT_EQ(result.action, Action::kRestart);
    EXPECT_EQ(result.alternates,
              QStringList({"http://v1.cache/videoplayback?id=1", "http://v2.cache/v?id=2}"}));
    EXPECT_EQ(result.fileName, "YouTube-abc123.flv");
}

}  // namespace
}  // namespace vantrel
