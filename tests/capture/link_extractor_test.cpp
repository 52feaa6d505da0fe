#include "capture/link_extractor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include "capture/html_text.h"
#include "capture/reference_resolution.h"
#include "support/temp_home.h"

namespace vantrel {
namespace {

QStringList addressesOf(const QList<ExtractedLink>& links) {
    QStringList addresses;
    for (const ExtractedLink& link : links)
        addresses << link.address;
    return addresses;
}

TEST(ReferenceResolution, FollowsTheStandardsExamples) {
    // RFC 3986, 5.4, against its base "http://a/b/c/d;p?q" (fragments left off).
    const QString base = QStringLiteral("http://a/b/c/d;p?q");
    const struct {
        const char16_t* reference;
        const char16_t* expected;
    } cases[] = {
        {u"g", u"http://a/b/c/g"},
        {u"./g", u"http://a/b/c/g"},
        {u"g/", u"http://a/b/c/g/"},
        {u"/g", u"http://a/g"},
        {u"//g", u"http://g/"},
        {u"?y", u"http://a/b/c/d;p?y"},
        {u"g?y", u"http://a/b/c/g?y"},
        {u"g#s", u"http://a/b/c/g"},
        {u";x", u"http://a/b/c/;x"},
        {u"", u"http://a/b/c/d;p?q"},
        {u".", u"http://a/b/c/"},
        {u"..", u"http://a/b/"},
        {u"../g", u"http://a/b/g"},
        {u"../..", u"http://a/"},
        {u"../../../g", u"http://a/g"},
        {u"/./g", u"http://a/g"},
        {u"/../g", u"http://a/g"},
        {u"g.", u"http://a/b/c/g."},
        {u"..g", u"http://a/b/c/..g"},
        {u"./../g", u"http://a/b/g"},
        {u"g/../h", u"http://a/b/c/h"},
        {u"g;x=1/../y", u"http://a/b/c/y"},
        {u"g?y/./x", u"http://a/b/c/g?y/./x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveReference(base, QString::fromUtf16(c.reference)),
                  QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.reference).toStdString();
    EXPECT_EQ(resolveReference(u"http://host", u"f.zip"), "http://host/f.zip");
}

TEST(LinkExtractor, ReadsAttributesAsBrowsersDo) {
    const QString base = QStringLiteral("http://host/dir/page.html");
    const struct {
        const char16_t* html;
        QStringList expected;
    } cases[] = {
        // One folder below the root: a bare name is that folder's.
        {u"<a href=file.zip>x</a>", {"http://host/dir/file.zip"}},
        {u"<a href='/root.zip'>x</a>", {"http://host/root.zip"}},
        {u"<a href=\"../up.zip\">x</a>", {"http://host/up.zip"}},
        {u"<A HREF = \"B.ZIP\">x</A>", {"http://host/dir/B.ZIP"}},
        {u"<a\nhref=\"nl.zip\">x</a>", {"http://host/dir/nl.zip"}},
        {u"<a href=\"//cdn.example/x.zip\">x</a>", {"http://cdn.example/x.zip"}},
        {u"<a href=\"FTP://h/x.zip\">x</a>", {"FTP://h/x.zip"}},
        // The page's own address is no link.
        {u"<a href=\"#top\">x</a><a href=\"\">y</a>", {}},
        // Other schemes: dropped, or read as a harmless path when they have no "//".
        {u"<a href=\"gopher://h/x\">x</a>", {}},
        {u"<a href=\"javascript:go('a')\">x</a>", {"http://host/dir/javascript:go('a')"}},
        {u"<a href=\"mailto:me@host\">x</a>", {"http://host/dir/mailto:me@host"}},
        {u"<a href=\"\\download\\file.zip\">x</a>", {"http://host/download/file.zip"}},
        // A "href" inside a longer name is not one.
        {u"<a data-href=\"no.zip\" xsrc=\"no2.zip\">x</a>", {}},
        // Images and frames.
        {u"<img src=\"a.png\" alt=\"A\"><iframe src=b.html>",
         {"http://host/dir/a.png", "http://host/dir/b.html"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(addressesOf(extractLinks(QString::fromUtf16(c.html), base)), c.expected)
            << QString::fromUtf16(c.html).toStdString();
}

TEST(LinkExtractor, DecodesCharacterReferencesInAddresses) {
    const auto links = extractLinks(
        u"<a href=\"get.php?id=1&amp;file=a.zip\">a</a> <a href=\"b&#46;zip\">b</a> "
        u"<a href='c.zip?x=1&ampy=2&lt'>c</a> <a href=\"http://h/?a=1&amp;b=2\">d</a>",
        QStringLiteral("http://host/"));
    EXPECT_EQ(addressesOf(links),
              QStringList({"http://host/get.php?id=1&file=a.zip", "http://host/b.zip",
                           "http://host/c.zip?x=1&ampy=2<", "http://h/?a=1&b=2"}));
}

TEST(LinkExtractor, GivesEachAddressOnceWithItsFirstText) {
    const auto links = extractLinks(
        u"<a href=a.zip><img src=a.zip></a> <a href=a.zip>Second</a> <a href=a.zip>Third</a>",
        QStringLiteral("http://host/"));
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].address, "http://host/a.zip");
    EXPECT_EQ(links[0].text, "Second");
}

TEST(LinkExtractor, TakesLinkTextsFromTheTextAfterTheTag) {
    const QString base = QStringLiteral("http://host/");
    const struct {
        const char16_t* html;
        QList<ExtractedLink> expected;
    } cases[] = {
        {u"<a href=a.zip>The <b>big</b> file\n</a>", {{"http://host/a.zip", "The big file"}}},
        {u"<a href=a.zip>Get<br>it</a>", {{"http://host/a.zip", "Get it"}}},
        // A script's text never shows.
        {u"<a href=a.zip>Get<script>var x = '<b>';</script> it</a>",
         {{"http://host/a.zip", "Get it"}}},
        {u"<a href=a.zip>&#65;&#x42; &amp; C</a>", {{"http://host/a.zip", "AB C"}}},
        // An image inside the link is a link of its own, with its alt.
        {u"<a href=a.zip>Get <img src=\"a.png\" alt=\"Icon\"></a>",
         {{"http://host/a.zip", "Get"}, {"http://host/a.png", "Icon"}}},
        // The text ends where the next link starts, with or without "</a>".
        {u"<a href=a.zip>One <a href=b.zip>Two</a>",
         {{"http://host/a.zip", "One"}, {"http://host/b.zip", "Two"}}},
        {u"<link href=x.css> <p>Text", {{"http://host/x.css", "Text"}}},
        // The alt of a tag, not of the tag after it.
        {u"<img src=a.png <img src=b.png alt=B>",
         {{"http://host/a.png", ""}, {"http://host/b.png", "B"}}},
        {u" src=a.png src=b.png alt=B", {{"http://host/a.png", ""}, {"http://host/b.png", "B"}}},
        // A page cut in the middle of a tag.
        {u"<a href=\"a.zip\" title=", {{"http://host/a.zip", ""}}},
    };
    for (const auto& c : cases) {
        const auto links = extractLinks(QString::fromUtf16(c.html), base);
        ASSERT_EQ(links.size(), c.expected.size()) << QString::fromUtf16(c.html).toStdString();
        for (qsizetype i = 0; i < links.size(); ++i) {
            EXPECT_EQ(links[i].address, c.expected[i].address);
            EXPECT_EQ(links[i].text, c.expected[i].text)
                << QString::fromUtf16(c.html).toStdString();
        }
    }
}

TEST(LinkExtractor, FindsAddressesWrittenInText) {
    const auto links = extractLinks(
        u"<a href=\"http://h/q?a=1&amp;b=2\">x</a> See http://h/one.zip, (ftp://h/two.zip).\n"
        u"XHTTPS://h/three.zip http://h/q?a=1&amp;b=2 \"file:///tmp/x\" gopher://h/no",
        QString());
    EXPECT_EQ(addressesOf(links),
              QStringList({"http://h/q?a=1&b=2", "http://h/one.zip", "ftp://h/two.zip",
                           "HTTPS://h/three.zip", "file:///tmp/x"}));
    EXPECT_EQ(links[1].text, "http://h/one.zip");
    // Without a base, relative links cannot be completed.
    EXPECT_TRUE(extractLinks(u"<a href=a.zip>x</a>", QString()).isEmpty());
}

TEST(HtmlToText, FollowsTheRulesOfLinkTexts) {
    const struct {
        const char16_t* html;
        const char16_t* text;
    } cases[] = {
        {u"a<b>b</b>c", u"abc"},
        {u"a<p>b</p>c", u"a b c"},
        {u"a<<x>y>b", u"a b"},
        {u"a\r\n\tb  c", u"a b c"},
        {u"long-\nword", u"long-word"},
        {u"&#65;&#x41;&#X4a;&#256;x&#x041;&euro;!", u"AAJ x !"},
        {u"x<script>hidden</script>y", u"xy"},
        {u"Tom & Jerry", u"Tom Jerry"},
        {u"a &#32; &#10;b", u"a b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(htmlToText(QString::fromUtf16(c.html)), QString::fromUtf16(c.text))
            << QString::fromUtf16(c.html).toStdString();
}

// Every link and image that a standard HTML parser finds in the fixtures (resolved against the
// page's address) is one of ours.
TEST(LinkExtractor, FindsWhatAnHtmlParserFinds) {
    const QString base = QStringLiteral("http://127.0.0.1/pub/index.html");
    const QDir fixtures(QStringLiteral(CAPTURE_FIXTURES));
    const QStringList pages = fixtures.entryList({QStringLiteral("*.html")});
    ASSERT_FALSE(pages.isEmpty());
    for (const QString& page : pages) {
        QProcess oracle;
        // Debian's own interpreter, which has the Debian package of the parser.
        oracle.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(HTML_ORACLE), fixtures.filePath(page), base});
        ASSERT_TRUE(oracle.waitForFinished(60000));
        if (oracle.exitCode() == 77) GTEST_SKIP() << "python3-html5lib is not installed";
        ASSERT_EQ(oracle.exitCode(), 0) << oracle.readAllStandardError().toStdString();
        const QStringList expected =
            QString::fromUtf8(oracle.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(expected.isEmpty()) << page.toStdString();
        const QStringList ours = addressesOf(
            extractLinks(QString::fromUtf8(test::readFile(fixtures.filePath(page))), base));
        for (const QString& address : expected)
            EXPECT_TRUE(ours.contains(address))
                << page.toStdString() << ": " << address.toStdString() << " missing";
    }
}

}  // namespace
}  // namespace vantrel
