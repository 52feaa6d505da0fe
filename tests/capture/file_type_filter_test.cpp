#include "capture/file_type_filter.h"

#include <gtest/gtest.h>

#include "capture/text_links.h"

namespace vantrel {

void PrintTo(const TakenLink& link, std::ostream* out) {
    *out << "{" << link.address.toStdString() << " | " << link.comment.toStdString() << " | "
         << link.referer.toStdString() << "}";
}

namespace {

TEST(FileTypeFilter, ReadsTheExtensionOfTheLinksName) {
    const struct {
        const char16_t* address;
        const char16_t* extension;
    } cases[] = {
        {u"http://h/a/file.zip", u"ZIP"},
        {u"http://h/get.php?file=x.zip", u"PHP"},
        {u"http://h/archive.tar.gz#part", u"GZ"},
        {u"http://h/My%20File.Mp3", u"MP3"},
        {u"http://h/dir/", u""},
        {u"http://www.host.com", u"COM"},
        {u"http://h/noext", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileTypeFilter::extensionOf(QString::fromUtf16(c.address)),
                  QString::fromUtf16(c.extension))
            << QString::fromUtf16(c.address).toStdString();
}

TEST(FileTypeFilter, AcceptsOrIgnoresByTheLists) {
    EXPECT_EQ(FileTypeFilter::parseTypes(" zip, .RAR;7z -exe/iso  a01.b"),
              QStringList({"ZIP", "RAR;7Z", "EXE", "ISO", "A01", "B"}));

    const FileTypeFilter accepting(true, "ZIP, MP3", "HTM");
    EXPECT_TRUE(accepting.passes("http://h/a.zip"));
    EXPECT_TRUE(accepting.passes("http://h/A.Mp3"));
    EXPECT_FALSE(accepting.passes("http://h/a.zipx"));
    EXPECT_FALSE(accepting.passes("http://h/a"));

    const FileTypeFilter ignoring(false, "ZIP", "HTM, HTML");
    EXPECT_TRUE(ignoring.passes("http://h/a.exe"));
    EXPECT_FALSE(ignoring.passes("http://h/index.html"));
    // Without an extension a link never passes, whatever the lists say.
    EXPECT_FALSE(ignoring.passes("http://h/dir/"));
}

TEST(TextLinks, TakesCopiedAndDroppedTexts) {
    const FileTypeFilter zipOnly(true, "ZIP", "");
    const struct {
        const char* name;
        TextToTake take;
        QList<TakenLink> expected;
    } cases[] = {
        {"two addresses on two lines",
         {"http://h/a.zip\r\nhttp://h/b.zip", "", kSourceTextToScan, &zipOnly},
         {{"http://h/a.zip", "http://h/a.zip", ""}, {"http://h/b.zip", "http://h/b.zip", ""}}},
        {"filtered out",
         {"http://h/a.zip http://h/b.html", "", kSourceTextToScan, &zipOnly},
         {{"http://h/a.zip", "http://h/a.zip", ""}}},
        {"browser HTML with its page and fragment",
         {"Version:0.9\r\nSourceURL:http://site/dir/page.html\r\n<html><body>"
          "<a href=\"out.zip\">Out</a><!--StartFragment--><a href=\"in.zip\">In</a>"
          "<!--EndFragment--></body></html>",
          "", kSourceTextToScan, nullptr},
         {{"http://site/dir/in.zip", "In", "http://site/dir/page.html"}}},
        {"a given referer wins",
         {"SourceURL:http://a/\r\n<!--StartFragment--><a href=x.zip>X</a><!--EndFragment-->",
          "http://b/", kSourceTextToScan, nullptr},
         {{"http://b/x.zip", "X", "http://b/"}}},
        {"apostrophes in a copied address",
         {"http://h/it's here.zip", "", kSourceTextToScan, nullptr, true},
         {{"http://h/it's", "http://h/it's", ""}}},
        {"a dropped link",
         {"http://h/a b.zip\nTitle", "http://p/", kSourceSingleAddress, &zipOnly},
         {{"http://h/a b.zip", "http://h/a b.zip", "http://p/"}}},
        {"nothing", {"http://h/a.zip", "", kSourceNothing, nullptr}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(linksOfText(c.take), c.expected) << c.name;
}

}  // namespace
}  // namespace vantrel
