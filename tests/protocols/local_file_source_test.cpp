// file:// addresses: ranges answered like a server, only regular files and folders opened,
// folder pages escaped, content types from the description file, the extension or the bytes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QTemporaryDir>

#include "protocols/local_file_source.h"
#include "protocols/http_response_header.h"
#include "support/temp_home.h"

namespace vantrel {
namespace {

// Reads through a 7-byte buffer, so every body here takes several reads and crosses buffer edges.
// The loop stops at the first result that is not positive, and the check requires a clean 0,
// printing the source's error text otherwise.
QByteArray readBody(LocalFileSource& source) {
    QByteArray body;
    char buffer[7];
    qint64 n = 0;
    while ((n = source.read(buffer, sizeof buffer)) > 0)
        body.append(buffer, n);
    EXPECT_EQ(n, 0) << source.errorText().toStdString();
    return body;
}

// Each test gets a fresh QTemporaryDir, which is removed with the fixture. file() writes the bytes
// under that folder and returns the full path, so it can be passed straight to a LocalFileSource.
class LocalFileSourceTest : public ::testing::Test {
protected:
    QString file(const QString& name, const QByteArray& contents) {
        test::writeFile(dir.path() + "/" + name, contents);
        return dir.path() + "/" + name;
    }
    QTemporaryDir dir;
};

// The end position is inclusive, and 0 means open-ended: 0-4 gives five bytes and 5,0 gives 5-19.
// An end past the file is clipped, so 18,100 gives 18-19. A start equal to the size (20) gets 416.
// Only 0,0 is the whole file, which gets 200 and no Content-Range.
TEST_F(LocalFileSourceTest, RangesAreAnsweredAsAServerWould) {
    const QByteArray contents = "0123456789abcdefghij";
    const QString path = file("f.dat", contents);
    const struct {
        qint64 pos, to;
        int status;
        const char* range;  // "" none
        QByteArray body;
    } cases[] = {
        {0, 0, 200, "", contents},
        {0, 4, 206, "bytes 0-4/20", "01234"},
        {5, 0, 206, "bytes 5-19/20", contents.mid(5)},
        {5, 9, 206, "bytes 5-9/20", "56789"},
        {18, 100, 206, "bytes 18-19/20", "ij"},
        {20, 0, 416, "", ""},
    };
    for (const auto& c : cases) {
        LocalFileSource source(path, c.pos, c.to);
        const HttpResponseHeader header(source.header());
        EXPECT_EQ(header.statusCode(), c.status) << c.pos << "-" << c.to;
        // A 416 has no range or body to compare.
        if (c.status == 416) continue;
        EXPECT_EQ(header.value("Content-Range").value_or(""), QByteArray(c.range)) << c.pos << "-" << c.to;
        // Content-Length must be the size of the range, not the file's 20 bytes.
        EXPECT_EQ(header.contentLength().value_or(-1), c.body.size());
        EXPECT_EQ(readBody(source), c.body) << c.pos << "-" << c.to;
    }
}

// The header was built from 1000 bytes, so a short file later must surface as -1 with error text,
// not as a clean 0 that would look like a complete body.
TEST_F(LocalFileSourceTest, AFileThatShrankIsAnErrorNotAnEnd) {
    const QString path = file("shrinks.dat", QByteArray(1000, 'x'));
    LocalFileSource source(path, 0, 0);
    ASSERT_EQ(source.kind(), LocalFileSource::Kind::kFile);
    // Cuts the file to 10 bytes after the source has already opened it.
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 10), 0);
    char buffer[2000];
    EXPECT_EQ(source.read(buffer, sizeof buffer), 10);
    EXPECT_EQ(source.read(buffer, sizeof buffer), -1);
    EXPECT_FALSE(source.errorText().isEmpty());
}

// A fifo, a character device and a path that does not exist all come out as kMissing with a 404.
TEST_F(LocalFileSourceTest, OnlyRegularFilesAndFoldersAreOpened) {
    const QString fifo = dir.path() + "/pipe";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, QStringLiteral("/dev/zero"), dir.path() + "/missing"}) {
        LocalFileSource source(path, 0, 0);
        EXPECT_EQ(source.kind(), LocalFileSource::Kind::kMissing) << path.toStdString();
        EXPECT_EQ(HttpResponseHeader(source.header()).statusCode(), 404);
    }
}

// A space escaped as %20, the name's UTF-8 bytes escaped, and the same letter escaped as one
// Latin-1 byte all have to resolve to the files written above.
TEST_F(LocalFileSourceTest, EscapedPathsAreFoundAfterTheRewrites) {
    file("a b.txt", "x");
    file("\xc3\xbc.txt", "y");
    EXPECT_EQ(LocalFileSource(dir.path() + "/a%20b.txt", 0, 0).kind(), LocalFileSource::Kind::kFile);
    EXPECT_EQ(LocalFileSource(dir.path() + "/%C3%BC.txt", 0, 0).kind(), LocalFileSource::Kind::kFile);
    // An umlaut escaped as Latin-1, as older pages wrote it.
    EXPECT_EQ(LocalFileSource(dir.path() + "/%fc.txt", 0, 0).kind(), LocalFileSource::Kind::kFile);
}

// The listing's link is percent-escaped while its text is HTML-escaped. A subfolder's link and
// text both end in a slash, and links are relative to the listed folder.
TEST_F(LocalFileSourceTest, FolderPagesEscapeNamesAndLinkRelatively) {
    file("sub/inner.txt", "x");
    file("<b>&\".txt", "y");
    LocalFileSource source(dir.path(), 0, 0);
    ASSERT_EQ(source.kind(), LocalFileSource::Kind::kFolder);
    const QByteArray page = readBody(source);
    EXPECT_TRUE(page.contains("<a href=\"%3Cb%3E%26%22.txt\">&lt;b&gt;&amp;&quot;.txt</a>")) << page.constData();
    EXPECT_TRUE(page.contains("<a href=\"sub/\">sub/</a>")) << page.constData();
}

// Descr.KR3 maps names to types with tab-separated lines, ended by CRLF or LF. Its entry matches
// LISTED.bin whatever the case, and extensions match whatever the case too. A .dat file beginning
// with an HTML tag is sniffed as text/html, and anything else falls back to
// application/octet-stream.
TEST_F(LocalFileSourceTest, ContentTypes) {
    file("Descr.KR3", "listed.bin\tapplication/x-listed\r\nother\ttext/plain\n");
    const struct {
        const char* name;
        QByteArray contents;
        const char* type;
    } cases[] = {
        {"LISTED.bin", "x", "application/x-listed"},
        {"page.HTM", "x", "text/html"},
        {"photo.jpeg", "x", "image/jpeg"},
        {"sniffed.dat", "<HTML><body>", "text/html"},
        {"plain.dat", "hello", "application/octet-stream"},
    };
    for (const auto& c : cases) {
        LocalFileSource source(file(c.name, c.contents), 0, 0);
        EXPECT_EQ(HttpResponseHeader(source.header()).value("Content-type").value_or(""),
                  QByteArray(c.type))
            << c.name;
    }
}

}  // namespace
}  // namespace vantrel
